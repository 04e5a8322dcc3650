// Lines of a file descriptor (a command's standard input) read in large
// blocks: one read call per block instead of one stream call per byte, and
// each line handed out as a view into the block, without a copy. The lines
// are those of ReadCappedLine: without the line end (a CR before it is kept),
// a last line without a line end included, and a line longer than
// CStdioFileCe::kMaxLineLength bytes cut to that many with the rest read and
// dropped, so that an input without line ends cannot exhaust memory.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kvtool {

class BlockLines {
public:
    // `beforeRead` runs before each read that may wait for input: a command
    // that answers line by line flushes its answers there, so a program that
    // writes a line and waits for its answer is not kept waiting.
    explicit BlockLines(int fd, std::function<void()> beforeRead = {});
    // The next line, valid until the next call; false at the end (or on a
    // read error, after the lines read before it).
    bool Next(std::string_view& line, bool& tooLong);

private:
    bool Fill();  // reads one more block; false at the end

    int m_fd;
    std::function<void()> m_beforeRead;
    std::string m_buffer;  // bytes read and not yet handed out start at m_begin
    std::size_t m_begin = 0;
    bool m_end = false;
};

}  // namespace kvtool
