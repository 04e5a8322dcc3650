#include "kvrtk/platform/comm/sentence.h"

#include "kvrtk/platform/comm/textform.h"

#include <climits>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// The ASCII beginning of a field, where a number may stand.
std::string NumberText(const CString& field) {
    std::string out;
    const std::wstring& s = field.str();
    for (size_t i = 0; i < s.size() && s[i] > 0 && s[i] < 0x80 && out.size() < 512; ++i)
        out.push_back(static_cast<char>(s[i]));
    return out;
}

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

void CSentence::vSetSentence(const CString& line) {
    m_sentence = line;
    std::wstring_view s(m_sentence.str());
    while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n')) s.remove_suffix(1);
    size_t start = 0;
    while (start < s.size() && (s[start] == L' ' || s[start] == L'\t')) ++start;
    m_marker = start < s.size() && s[start] == L'@';
    if (m_marker) {
        s.remove_prefix(start + 1);
    }
    m_fields.clear();
    size_t from = 0;
    for (;;) {
        size_t comma = s.find(L',', from);
        if (comma == std::wstring_view::npos) {
            m_fields.emplace_back(s.substr(from));
            break;
        }
        m_fields.emplace_back(s.substr(from, comma - from));
        from = comma + 1;
    }
}

CString CSentence::Field(int i) const {
    if (i < 0 || i >= static_cast<int>(m_fields.size())) return CString();
    return m_fields[static_cast<size_t>(i)];
}

int CSentence::Integer(int i) const {
    std::string t = NumberText(Field(i));
    char* end = nullptr;
    long long v = strtoll(t.c_str(), &end, 10);
    if (end == t.c_str()) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double CSentence::Double(int i) const {
    std::string t = NumberText(Field(i));
    char* end = nullptr;
    double v = strtod_l(t.c_str(), &end, CLocale());
    return end == t.c_str() ? 0.0 : v;
}

BOOL CSentence::bGetNumber(int i, double& value) const {
    CString field = Field(i);
    field.Trim();
    if (field.IsEmpty()) {
        value = 0;
        return TRUE;
    }
    std::string text;
    for (wchar_t c : field.str()) {
        if (c <= 0 || c >= 0x80) return FALSE;
        text.push_back(static_cast<char>(c));
    }
    return kvcomm::ParseDecimal(text, value, true) ? TRUE : FALSE;
}
