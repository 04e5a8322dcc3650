// The failure log: one text line per failed database operation.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kvrtk/support.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/win/win.h"

std::string Logger::m_strFilePath;
std::FILE* Logger::m_hLogFile = nullptr;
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
    m_hLogFile = std::fopen(m_strFilePath.c_str(), "a+");
}

void Logger::Dispose() {
    if (m_hLogFile == nullptr) return;
    std::fflush(m_hLogFile);
    std::fclose(m_hLogFile);
    m_hLogFile = nullptr;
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
    const std::string text = CString(message).ToUtf8();
    const int written = std::fprintf(m_hLogFile, "%s %s\n", stamp, text.c_str());
    if (written < 0 || std::fflush(m_hLogFile) != 0) Dispose();
}
