// The files a kvrtk command reads or writes besides the job: regular files
// only. A FIFO would keep a reader waiting for a writer and a device such as
// /dev/zero never ends; a device or FIFO at an output path would be replaced
// by a file (or written into). Each check gives the one line the command
// prints. Text read from a stream has the same line-length cap as every text
// file the library reads.
#pragma once
#include <iosfwd>
#include <string>

namespace kvtool {

// False with "PATH: is a FIFO, not a regular file" in error when something
// other than a regular file is at path (a symbolic link is followed); true
// for a regular file and for nothing at all, which the reader itself reports.
bool CheckInputFile(const std::string& path, std::string& error);

// CheckInputFile, and the file is there and can be opened for reading: false
// with "PATH: no such file" or "PATH: cannot be opened (Permission denied)"
// (the system's reason) in error.
bool CheckReadableFile(const std::string& path, std::string& error);

// True when an output may be written at path: nothing there yet, or a regular
// file (a symbolic link is followed and its file replaced); false with
// "PATH: is a device, not a regular file; nothing is written there" in error.
bool CheckOutputFile(const std::string& path, std::string& error);

// Why a file could not be written at path, in the system's words: those of
// `savedErrno` (an errno value taken right after the failed write), or when
// that is 0 the reason a new file cannot be made in the path's folder
// (read-only media, no permission, no space); empty when neither tells.
std::string WriteFailureReason(const std::string& path, int savedErrno);
// "PATH: cannot be written (REASON)", or without the reason when there is none.
std::string WriteFailure(const std::string& path, int savedErrno);

// The next line of in without its line end (a CR before it is kept); false
// at the end. A line longer than CStdioFileCe::kMaxLineLength bytes keeps
// only that many and sets tooLong; the rest of it is read and dropped, so
// that an input without line ends cannot exhaust memory.
bool ReadCappedLine(std::istream& in, std::string& line, bool& tooLong);

}  // namespace kvtool
