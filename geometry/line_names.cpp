// Name increment: the next point or line name after a name.
#include <climits>
#include <string>

#include "kvrtk/geometry.h"

namespace {

bool bDigit(int c) { return c >= '0' && c <= '9'; }
bool bLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

enum Kind { kNone, kDigit, kLetter };

// Character codes are taken as UTF-16 units, as the names' stored forms have them.
wchar_t wcUnit(long long code) { return static_cast<wchar_t>(code & 0xFFFF); }

CString strStepBelowSix(const std::wstring& name, size_t p, Kind kind, int step) {
    std::wstring s = name;
    s[p] = wcUnit(static_cast<long long>(s[p]) + step);
    // Repair from p leftward: carries for a step up, borrows for a step down.
    for (size_t q = p;;) {
        const int c = s[q];
        if (kind == kDigit && step >= 1 && c > '9') {
            s[q] = static_cast<wchar_t>(c - 10);
            if (q == 0) { s.insert(0, 1, L'1'); break; }
            if (!bDigit(s[q - 1])) { s.insert(q, 1, L'1'); break; }
            s[q - 1] = static_cast<wchar_t>(s[q - 1] + 1);
            --q;
        } else if (kind == kDigit && step < 0 && c < '0') {
            s[q] = static_cast<wchar_t>(c + 10);
            if (q == 0) { s.insert(0, 1, L'9'); break; }
            if (!bDigit(s[q - 1])) { s.insert(q, 1, L'9'); break; }
            s[q - 1] = static_cast<wchar_t>(s[q - 1] - 1);
            --q;
        } else if (kind == kLetter && step >= 1 && ((c >= 0x5B && c <= 0x5F) || (c >= 0x7B && c <= 0x7F))) {
            s[q] = static_cast<wchar_t>(c - 26);
            if (q == 0) { s.insert(0, 1, L'A'); break; }
            if (!bLetter(s[q - 1])) { s.insert(q, 1, L'A'); break; }
            s[q - 1] = static_cast<wchar_t>(s[q - 1] + 1);
            --q;
        } else if (kind == kLetter && step < 0 && ((c >= 0x3C && c <= 0x40) || (c >= 0x5C && c <= 0x60))) {
            s[q] = static_cast<wchar_t>(c + 26);
            if (q == 0) { s.insert(0, 1, L'Z'); break; }
            if (!bLetter(s[q - 1])) { s.insert(q, 1, L'Z'); break; }
            s[q - 1] = static_cast<wchar_t>(s[q - 1] - 1);
            --q;
        } else {
            break;
        }
    }
    return CString(std::move(s));
}

}  // namespace

CString strIncName(const CString& name, int step) {
    if (name.IsEmpty()) return CString(L"?");
    const std::wstring& s = name.str();
    size_t p = 0;
    Kind kind = kNone;
    for (size_t i = s.size(); i-- > 0;) {
        if (bDigit(s[i])) { p = i; kind = kDigit; break; }
        if (bLetter(s[i])) { p = i; kind = kLetter; break; }
    }
    CString result;
    if (step < 6) {
        if (kind == kNone) return name + L"1";
        return strStepBelowSix(s, p, kind, step);
    }
    if (kind != kDigit) {
        result.Format(L"%d", step);
        return name + result;
    }
    // The run of digits at the very end (possibly empty) plus the step; the
    // value saturates instead of overflowing on an absurdly long run.
    size_t runStart = s.size();
    while (runStart > 0 && bDigit(s[runStart - 1])) --runStart;
    long long value = 0;
    for (size_t i = runStart; i < s.size(); ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > LLONG_MAX / 20) { value = LLONG_MAX / 20; break; }
    }
    value += step;
    result.Format(L"%lld", value);
    return CString(s.substr(0, runStart)) + result;
}

CString CLines::strGetNextLineName(int step) const {
    if (GetSize() == 0) return CString(L"Line0001");
    const CString base = GetAt(GetSize() - 1)->m_strName;
    // Each try grows the step; among GetSize() + 1 distinct candidates one is
    // free, so the search is bounded.
    CString candidate;
    const long long tries = static_cast<long long>(GetSize()) + 8;
    for (long long i = 0; i < tries; ++i) {
        const long long next = static_cast<long long>(step) + i;
        if (next > INT_MAX) break;
        candidate = strIncName(base, static_cast<int>(next));
        if (!bExistLine(candidate)) return candidate;
    }
    return candidate;
}
