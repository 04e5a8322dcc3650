// The failure log: one text line per failed database operation.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kvrtk/support.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"

std::string Logger::m_strFilePath;
std::unique_ptr<CFile> Logger::m_hLogFile;
tagLOG_LEVEL Logger::m_enLogLevel = LOG_LEVEL_ALL;

namespace {

// The default path is taken from the program folder when the log is first
// used, so that a host (or a test) can name the folder before that.
bool s_bPathChosen = false;

void vChooseDefaultPath() {
    if (s_bPathChosen) return;
    s_bPathChosen = true;
    Logger::m_strFilePath = (kvGetProgramFolder() + L"logs.txt").ToUtf8();
}

}  // namespace

Logger::Logger() { Initialise(); }

Logger::~Logger() { Dispose(); }

Logger& Logger::Instance() {
    vChooseDefaultPath();
    static Logger s_logger;
    return s_logger;
}

void Logger::Initialise() {
    Dispose();
    vChooseDefaultPath();
    if (m_strFilePath.empty()) return;
    // Appending: the file is created when missing and never truncated.
    auto file = std::make_unique<CFile>();
    if (!file->Open(CString::FromUtf8(m_strFilePath), CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate))
        return;
    m_hLogFile = std::move(file);
}

void Logger::Dispose() {
    if (m_hLogFile == nullptr) return;
    m_hLogFile->Abort();  // every line was flushed when it was written
    m_hLogFile.reset();
}

void Logger::SetLogFilePath(const std::string& path) {
    s_bPathChosen = true;
    m_strFilePath = path;
    Instance();
    Dispose();
    Initialise();
}

const std::string& Logger::GetLogFilePath() {
    vChooseDefaultPath();
    return m_strFilePath;
}

void Logger::SetLogLevel(int level) { m_enLogLevel = static_cast<tagLOG_LEVEL>(level); }

void Logger::Log(int level, const wchar_t* format, ...) {
    Instance();
    if (static_cast<int>(m_enLogLevel) > level || format == nullptr) return;

    va_list args;
    va_start(args, format);
    const std::wstring message = kvFormatV(format, args);
    va_end(args);

    // Local time with the date carried with the hour, so that a line written
    // just after midnight carries the new day.
    SYSTEMTIME st{};
    GetLocalTime(&st);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%d-%d %2d:%d:%d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond);

    if (m_hLogFile == nullptr) return;
    const std::string line = std::string(stamp) + " " + CString(message).ToUtf8() + "\n";
    try {
        // At the end of the file as it is now, so that lines another program
        // appended meanwhile are kept.
        m_hLogFile->SeekToEnd();
        m_hLogFile->Write(line.data(), static_cast<UINT>(line.size()));
        m_hLogFile->Flush();
    } catch (const CFileException&) {
        Dispose();
    }
}
