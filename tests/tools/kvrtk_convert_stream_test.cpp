// `kvrtk convert` reads its input in blocks and writes its answers in
// blocks: lines that straddle the blocks, a last line without a line end and
// CR LF line ends answer as single lines do; the answers and the messages on
// stderr keep their order in one stream; and a program that writes a line
// and waits for its answer gets it while the input is still open.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;

std::string Job(const kvtest::TempDir& home) {
    const std::string job = home.native("c.rpb");
    EXPECT_EQ(RunKvrtk(home, "new '" + job + "' --system UTM50N").status, 0);
    return job;
}

}  // namespace

TEST(KvrtkConvertStream, LinesAcrossBlocksAnswerAsSingleLines) {
    kvtest::TempDir home;
    const std::string job = Job(home);
    // The answer of each line on its own.
    const char* const lines[] = {"30 117 10", "31.123456789 116.5 -3.25", "  29.5\t118.75   100 2020.5 ", "22 114 0"};
    std::string single[4];
    for (int i = 0; i < 4; ++i) {
        kvtest::KvrtkResult r = RunKvrtk(home, "convert '" + job + "'", std::string(lines[i]) + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        single[i] = r.out;
    }
    // Many times over (well past one read block), CR LF and LF mixed, the
    // last line without its line end.
    std::string input, expected;
    const int kRepeats = 30000;
    for (int n = 0; n < kRepeats; ++n) {
        const int i = n % 4;
        input += std::string(lines[i]) + (n % 3 == 0 ? "\r\n" : "\n");
        expected += single[i];
    }
    input += lines[1];
    expected += single[1];
    kvtest::KvrtkResult all = RunKvrtk(home, "convert '" + job + "'", input);
    EXPECT_EQ(all.status, 0) << all.err.substr(0, 300);
    EXPECT_EQ(all.err, "");
    EXPECT_TRUE(all.out == expected) << "the answers differ from the single lines' (" << all.out.size() << " bytes, "
                                     << expected.size() << " expected)";
}

TEST(KvrtkConvertStream, AnswersAndMessagesKeepTheirOrder) {
    kvtest::TempDir home;
    const std::string job = Job(home);
    const std::string in = home.native("in.txt"), both = home.native("both.txt");
    kvtest::WriteFileBytes(in, "30 117 10\nnot a line\n30 117 10\n91 0 0\n30 117 10\n");
    int status = 0;
    kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' convert '" + job + "' <'" + in + "' >'" +
                           both + "' 2>&1",
                       &status);
    EXPECT_EQ(status, 1);
    const std::string text = kvtest::ReadFileBytes(both);
    // answer, message, empty line, answer, message, empty line, answer
    std::string shape;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        shape += line.empty() ? 'e' : line.rfind("kvrtk:", 0) == 0 ? 'm' : 'a';
        at = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(shape, "amea" "mea") << text;
}

// The answer to a line comes before the next line is written: the command
// does not hold it back waiting for more input.
TEST(KvrtkConvertStream, AnswersALineWhileTheInputStaysOpen) {
    kvtest::TempDir home;
    const std::string job = Job(home);
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[1]);
        close(fromChild[0]);
        setenv("KVRTK_HOME", home.path().c_str(), 1);
        execl(KVRTK_BIN, KVRTK_BIN, "convert", job.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // A command that never answers is not left running.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    close(toChild[0]);
    close(fromChild[1]);
    std::string answers;
    for (int i = 0; i < 2; ++i) {
        const std::string line = i == 0 ? "30 117 10\n" : "nonsense\n";
        ASSERT_EQ(write(toChild[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        // Wait (up to 60 s, sanitized builds start slowly) for one answer line.
        const size_t had = answers.size();
        while (answers.find('\n', had) == std::string::npos) {
            pollfd p{fromChild[0], POLLIN, 0};
            ASSERT_GT(poll(&p, 1, 60000), 0) << "no answer to line " << i + 1 << " while the input is open";
            char buffer[256];
            const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            answers.append(buffer, static_cast<size_t>(n));
        }
    }
    close(toChild[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    reaper.pid = 0;
    close(fromChild[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(kvtest::LineCount(answers), 2);
    EXPECT_EQ(answers.back(), '\n');
    EXPECT_EQ(answers.substr(answers.size() - 2), "\n\n");  // the bad line's empty answer
}
