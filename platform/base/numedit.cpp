/*
 * Turns typed texts into numbers: plain decimals for bGetValue, and angles in radians for
 * bGetValueR. For an angle, the sign and the hemisphere letter are stripped first and the degree,
 * minute and second markers become blanks. What is left is read either as one sexagesimal d.mmss
 * number or as up to three marked parts. Every number is read by strtod_l with one shared "C"
 * locale, so the decimal point is '.' whatever locale the process uses.
 */
#include "kvrtk/platform/base/numedit.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <string>

namespace {

// Created on the first call and kept for the life of the process; both parsers share it.
locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Reads a non-negative decimal number at pos; advances pos. False when none.
bool ReadNumber(const std::string& t, size_t& pos, double& v) {
    // strtod would skip blanks and accept a sign by itself, so both are refused here; bGetValueR
    // handles the one leading sign.
    if (pos >= t.size() || t[pos] == '-' || t[pos] == '+' || t[pos] == ' ') return false;
    const char* start = t.c_str() + pos;
    char* end = nullptr;
    v = strtod_l(start, &end, CLocale());
    // "inf" and "nan" parse as numbers but fail this finiteness test.
    if (end == start || !std::isfinite(v)) return false;
    pos += static_cast<size_t>(end - start);
    return true;
}

}  // namespace

BOOL CNumEdit::bGetValue(const CString& text, double& value) {
    value = 0.0;
    CString s(text);
    s.Trim();
    std::string t = s.ToUtf8();
    if (t.empty()) return FALSE;
    char* end = nullptr;
    double v = strtod_l(t.c_str(), &end, CLocale());
    // The whole trimmed text must be consumed, so "1.5x" gives FALSE and value stays 0.
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return FALSE;
    value = v;
    return TRUE;
}

BOOL CNumEdit::bGetValueR(const CString& text, double& radians) {
    radians = 0.0;
    CString s(text);
    s.Trim();
    // Both an empty text and "?" succeed, with 0 radians.
    if (s.IsEmpty() || s == L"?") return s.IsEmpty() || s == L"?" ? TRUE : FALSE;
    bool negative = false;
    if (s[0] == L'-') {
        negative = true;
        s = s.Mid(1);
    } else if (s[0] == L'+') {
        s = s.Mid(1);
    }
    // Hemisphere letter at the end.
    if (!s.IsEmpty()) {
        wchar_t last = s[s.GetLength() - 1];
        // S or W flips the sign, so "-10S" ends up positive; any of the four letters is then cut
        // off.
        if (last == L'S' || last == L's' || last == L'W' || last == L'w') negative = !negative;
        if (last == L'S' || last == L's' || last == L'W' || last == L'w' || last == L'N' || last == L'n' ||
            last == L'E' || last == L'e') {
            s = s.Left(s.GetLength() - 1);
            s.TrimRight();
        }
    }
    // The markers become plain separators.
    bool marked = false;
    std::string t;
    for (int i = 0; i < s.GetLength(); ++i) {
        wchar_t c = s[i];
        // The letter 'd' counts as a degree marker, so "12d30" reads like "12°30".
        if (c == L'°' || c == L':' || c == L'\'' || c == L'"' || c == L'′' || c == L'″' || c == L'd') {
            marked = true;
            t.push_back(' ');
        } else if (c > 0 && c < 0x80) {
            t.push_back(static_cast<char>(c));
        } else {
            return FALSE;
        }
    }
    double degrees = 0.0;
    size_t pos = 0;
    if (!marked) {
        double v;
        // Example: 123.453012345 gives d 123, m floor(45.3012345) = 45 and sec 4530.12345 - 4500 =
        // 30.12345, so about 123.7583676 degrees.
        if (!ReadNumber(t, pos, v) || pos != t.size()) return FALSE;
        // Sexagesimal number d.mmss: the guards absorb the binary rounding of
        // the decimal digits (as in the classic survey calculators).
        double d = std::floor(v + 1e-9);
        double m = std::floor((v - d) * 100.0 + 1e-7);
        double sec = (v - d) * 10000.0 - m * 100.0;
        if (sec < 0.0) sec = 0.0;
        degrees = d + m / 60.0 + sec / 3600.0;
    } else {
        double parts[3] = {0.0, 0.0, 0.0};
        int n = 0;
        while (pos < t.size()) {
            if (t[pos] == ' ') { ++pos; continue; }
            // A fourth number, or a signed part, fails; "10:30" leaves parts[2] at 0.
            if (n == 3 || !ReadNumber(t, pos, parts[n])) return FALSE;
            ++n;
        }
        if (n == 0 || parts[1] >= 60.0 || parts[2] >= 60.0) return FALSE;
        degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    }
    radians = (negative ? -degrees : degrees) * std::numbers::pi / 180.0;
    return TRUE;
}

double CNumEdit::dGetValueR(const CString& text) {
    double r = 0.0;
    return bGetValueR(text, r) ? r : 0.0;
}
