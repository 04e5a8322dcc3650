// Value texts of the job database rows.
#include "db/db_text.h"

#include <charconv>
#include <cstdio>

#include "kvrtk/support.h"
#include "win/win.h"

namespace kvdb {

void vAppendReal(std::string& out, double value) {
    // Same digits as "%.20g" (the device's _gcvt with 20 digits); SQLite reads
    // either form to the same stored number.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 20);
    out.append(buf, result.ptr);
}

std::string strReal(double value) {
    std::string out;
    vAppendReal(out, value);
    return out;
}

std::string strInt(long long value) {
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

std::string strText(const CString& text) { return kvUtf8Prefix(text, kMaxTextBytes); }

CString strFromDb(const char* text) {
    if (text == nullptr || *text == '\0') return CString();
    CString wide = CString::FromUtf8(text);
    if (wide.GetLength() > kMaxReadChars) wide.Truncate(kMaxReadChars);
    return wide;
}

void vLogFailure(const wchar_t* format, const wchar_t* message) { Logger::Log(LOG_LEVEL_ERROR, format, message); }

}  // namespace kvdb
