// Value texts of the job database rows.
#include "db/db_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kvrtk/sqlite.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/win/win.h"

namespace kvdb {

void vAssignTextSlow(std::string& out, const CString& text);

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

void vAppendInt(std::string& out, long long value) {
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

std::string strInt(long long value) {
    std::string out;
    vAppendInt(out, value);
    return out;
}

void vAssignText(std::string& out, const CString& text) {
    // UTF-8 written straight into the row's string, cut between characters.
    out.clear();
    for (wchar_t ch : text.str()) {
        char buf[4];
        size_t n = 0;
        const auto c = static_cast<std::uint32_t>(ch);
        if (c >= 0xD800 && c <= 0xDFFF) return vAssignTextSlow(out, text);
        if (c < 0x80) {
            buf[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            buf[n++] = static_cast<char>(0xC0 | (c >> 6));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            buf[n++] = static_cast<char>(0xE0 | (c >> 12));
            buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            buf[n++] = static_cast<char>(0xF0 | (c >> 18));
            buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buf[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Not a character: the same replacement the text conversion gives.
            return vAssignTextSlow(out, text);
        }
        if (out.size() + n > kMaxTextBytes) return;
        out.append(buf, n);
    }
}

std::string strText(const CString& text) { return kvUtf8Prefix(text, kMaxTextBytes); }

void vAssignTextSlow(std::string& out, const CString& text) { out = kvUtf8Prefix(text, kMaxTextBytes); }

namespace {

// SQLite reads a real's 20 significant digits back to the same double for
// magnitudes well inside this range; near the smallest normal doubles its
// reading can be off in the last place (tests/db checks the range).
constexpr double kExactReadMin = 1e-250;
constexpr double kExactReadMax = 1e250;

}  // namespace

void DbValue::vSetReal(double value) {
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= kExactReadMin && magnitude <= kExactReadMax)) {
        // Zero of either sign is stored as 0.0 (its text "-0" reads as 0).
        kind = Kind::Real;
        real = magnitude == 0.0 ? 0.0 : value;
        text.clear();
        return;
    }
    kind = Kind::Text;
    text.clear();
    vAppendReal(text, value);
}

void DbValue::vSetZeroReal() {
    kind = Kind::Real;
    real = 0.0;
    text.assign("0.0", 3);
}

void DbValue::vSetInt(long long value) {
    kind = Kind::Integer;
    integer = value;
    text.clear();
}

void DbValue::vSetText(const CString& value) {
    kind = Kind::Text;
    vAssignText(text, value);
}

void DbValue::vSetRawText(const char* value) {
    kind = Kind::Text;
    text.assign(value, std::strlen(value));
}

void DbValue::vAppendText(std::string& out) const {
    if (kind != Kind::Text && !text.empty()) {
        out += text;
        return;
    }
    switch (kind) {
        case Kind::Integer: vAppendInt(out, integer); return;
        case Kind::Real: vAppendReal(out, real); return;
        case Kind::Text: out += text; return;
    }
}

std::string DbValue::strText() const {
    std::string out;
    vAppendText(out);
    return out;
}

void vBindValue(CppSQLite3PreparedStmt& stmt, int index, const DbValue& value) {
    switch (value.kind) {
        case DbValue::Kind::Integer: stmt.bindInt64(index, value.integer); return;
        case DbValue::Kind::Real: stmt.bindDouble(index, value.real); return;
        case DbValue::Kind::Text:
            stmt.bindTextStatic(index, value.text.data(), static_cast<int>(value.text.size()));
            return;
    }
}

CString strFromDb(const char* text) {
    if (text == nullptr || *text == '\0') return CString();
    CString wide = CString::FromUtf8(text);
    if (wide.GetLength() > kMaxReadChars) wide.Truncate(kMaxReadChars);
    return wide;
}

void vLogFailure(const wchar_t* format, const wchar_t* message) { Logger::Log(LOG_LEVEL_ERROR, format, message); }

}  // namespace kvdb
