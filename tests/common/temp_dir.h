// Test helpers: a fresh temporary folder per test, removed afterwards, and a
// recorder for the message boxes that the library shows.
#pragma once
#include <string>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"

namespace kvtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }        // no trailing '/'
    std::string native(const std::string& name) const { return m_path + "/" + name; }
    CString file(const wchar_t* name) const;                   // path of a file inside, wide

private:
    std::string m_path;
};

struct Message {
    CString text;
    CString caption;
    unsigned type;
};

// Every message box shown since the last Clear (the test main installs the recorder).
std::vector<Message>& Messages();
void ClearMessages();

// Reads a whole file as bytes; empty when it does not exist.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Runs a shell command and returns its standard output; exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace kvtest
