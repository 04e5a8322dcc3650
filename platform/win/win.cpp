#include "kvrtk/platform/win/win.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/mfc/utf.h"

BOOL DeleteFileW(LPCWSTR path) {
    if (!path) return FALSE;
    return ::unlink(kvNativePath(path).c_str()) == 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------- clock

namespace {

std::function<SYSTEMTIME()>& clockHook() {
    static std::function<SYSTEMTIME()> hook;
    return hook;
}

SYSTEMTIME fromTm(const std::tm& tm, int ms) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

}  // namespace

std::function<SYSTEMTIME()> kvSetClock(std::function<SYSTEMTIME()> clock) {
    auto old = std::move(clockHook());
    clockHook() = std::move(clock);
    return old;
}

void GetSystemTime(SYSTEMTIME* st) {
    if (!st) return;
    if (clockHook()) {
        *st = clockHook()();
        return;
    }
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    *st = fromTm(tm, static_cast<int>(ms % 1000));
}

void GetLocalTime(SYSTEMTIME* st) {
    if (!st) return;
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    // UTC fields to calendar seconds (timegm), then to the machine's local time.
    std::tm tm{};
    tm.tm_year = utc.wYear - 1900;
    tm.tm_mon = utc.wMonth - 1;
    tm.tm_mday = utc.wDay;
    tm.tm_hour = utc.wHour;
    tm.tm_min = utc.wMinute;
    tm.tm_sec = utc.wSecond;
    std::time_t t = timegm(&tm);
    std::tm local{};
    localtime_r(&t, &local);
    *st = fromTm(local, utc.wMilliseconds);
}

DWORD GetTickCount() {
    auto d = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// ---------------------------------------------------------------- text

int MultiByteToWideChar(UINT, DWORD, const char* src, int srcLen, wchar_t* dst, int dstLen) {
    if (!src) return 0;
    size_t n = srcLen < 0 ? std::char_traits<char>::length(src) + 1 : static_cast<size_t>(srcLen);
    std::wstring w = kvUtf8ToWide(std::string_view(src, n));
    if (dstLen == 0) return static_cast<int>(w.size());
    if (!dst || w.size() > static_cast<size_t>(dstLen)) return 0;
    std::char_traits<wchar_t>::copy(dst, w.data(), w.size());
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT, DWORD, const wchar_t* src, int srcLen, char* dst, int dstLen, const char*,
                        BOOL* usedDefault) {
    if (usedDefault) *usedDefault = FALSE;
    if (!src) return 0;
    size_t n = srcLen < 0 ? std::char_traits<wchar_t>::length(src) + 1 : static_cast<size_t>(srcLen);
    std::string s = kvWideToUtf8(std::wstring_view(src, n));
    if (dstLen == 0) return static_cast<int>(s.size());
    if (!dst || s.size() > static_cast<size_t>(dstLen)) return 0;
    std::char_traits<char>::copy(dst, s.data(), s.size());
    return static_cast<int>(s.size());
}

std::string kvUtf8Prefix(const CString& text, size_t maxBytes) {
    std::string s = text.ToUtf8();
    if (s.size() <= maxBytes) return s;
    size_t cut = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    return s;
}

// ---------------------------------------------------------------- messages

namespace {

KvMessageSink& messageSink() {
    static KvMessageSink sink;
    return sink;
}

KvBeepSink& beepSink() {
    static KvBeepSink sink;
    return sink;
}

}  // namespace

KvMessageSink kvSetMessageSink(KvMessageSink sink) {
    auto old = std::move(messageSink());
    messageSink() = std::move(sink);
    return old;
}

int MessageBox(HWND, LPCTSTR text, LPCTSTR caption, UINT type) {
    CString t(text), c(caption);
    if (messageSink()) return messageSink()(t, c, type);
    std::fprintf(stderr, "[%s] %s\n", c.ToUtf8().c_str(), t.ToUtf8().c_str());
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

int AfxMessageBox(LPCTSTR text, UINT type) { return MessageBox(nullptr, text, L"", type); }

KvBeepSink kvSetBeepSink(KvBeepSink sink) {
    auto old = std::move(beepSink());
    beepSink() = std::move(sink);
    return old;
}

BOOL MessageBeep(UINT type) {
    if (beepSink()) beepSink()(type);
    return TRUE;
}

// ---------------------------------------------------------------- program folder

namespace {

CString& programFolderOverride() {
    static CString folder;
    return folder;
}

CString withSlash(CString folder) {
    folder.Replace(L'\\', L'/');
    if (folder.IsEmpty() || folder.Right(1) != L"/") folder += L'/';
    return folder;
}

}  // namespace

CString kvGetProgramFolder() {
    if (!programFolderOverride().IsEmpty()) return withSlash(programFolderOverride());
    if (const char* home = std::getenv("KVRTK_HOME"); home && *home) return withSlash(CString::FromUtf8(home));
    const CString exe = kvGetExecutablePath();
    if (exe.IsEmpty()) return CString(L"./");
    return withSlash(kvFolderOf(exe));
}

CString kvSetProgramFolder(const CString& folder) {
    CString old = programFolderOverride();
    programFolderOverride() = folder;
    return old;
}
