/*
 * A fresh folder is created under the system temporary directory for each TempDir and is removed
 * with everything in it when the TempDir is destroyed. Messages() hands every caller the same
 * process-wide vector, which the test main fills through its message sink and tests read or clear.
 * The file helpers move raw bytes in binary mode, and RunCommand collects a shell command's whole
 * standard output through popen.
 */
#include "common/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace kvtest {

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, so the buffer must be writable, and
    // m_path is set only once creation has succeeded.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvrtk-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the folder is already gone
    // or cannot be removed.
    std::filesystem::remove_all(m_path, ec);
}

CString TempDir::file(const wchar_t* name) const {
    return CString::FromUtf8(m_path) + L"/" + name;
}

std::vector<Message>& Messages() {
    // A function-local static is built on first use, so the recorder exists before main installs
    // the sink.
    static std::vector<Message> messages;
    return messages;
}

void ClearMessages() { Messages().clear(); }

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return output;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    int rc = pclose(pipe);
    // A command ended by a signal gives status -1, the same value a failed popen gives.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

}  // namespace kvtest
