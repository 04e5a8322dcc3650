// CSentence: one line of an "@"-marked, comma-separated sentence file.
//
// "@name,code,1,0.000,..." splits into fields numbered from 0 after the
// marker. Blanks before the "@" and a trailing CR or LF are ignored. A line
// without the "@" is split the same way from its first character. Fields keep
// their text as written, blanks included; an empty field is an empty text; a
// trailing comma ends the sentence with one more, empty, field.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CSentence {
public:
    CSentence() = default;
    explicit CSentence(const CString& line) { vSetSentence(line); }
    CSentence& operator=(const CString& line) {
        vSetSentence(line);
        return *this;
    }
    void vSetSentence(const CString& line);
    const CString& GetSentence() const { return m_sentence; }
    // TRUE when the sentence began with the "@" marker.
    BOOL bHasMarker() const { return m_marker ? TRUE : FALSE; }

    // Index of the last field (the number of commas): 14 for a sentence of 15
    // fields, 0 for a sentence without a comma (an empty one included).
    int GetNumberOfDataFields() const { return static_cast<int>(m_fields.size()) - 1; }
    // Field i as written; empty beyond the last field.
    CString Field(int i) const;
    // Field i as a number: leading blanks and a sign allowed, the number ends
    // at the first other character; 0 when the field does not start with one.
    int Integer(int i) const;
    double Double(int i) const;
    // Field i as a coordinate or distance for readers that refuse a broken
    // line instead of taking it in at made-up values: an empty field (blanks
    // only) counts as 0, as older files leave fields empty; anything else,
    // blanks around it aside, must be a whole finite decimal number, exponent
    // allowed (kvcomm::ParseDecimal). FALSE, value untouched, otherwise.
    BOOL bGetNumber(int i, double& value) const;

private:
    CString m_sentence;
    bool m_marker = false;
    std::vector<CString> m_fields{CString()};
};

KVRTK_API_END
