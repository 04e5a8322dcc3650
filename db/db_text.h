// Value texts of the job database rows. The stored value of every column is
// the one its text form (what a quoted literal of the row text carries) gives
// under the column's affinity; a row is bound in that stored form where it is
// known without SQLite reading the text (DbValue).
#pragma once
#include <string>

#include "kvrtk/platform/mfc/cstring.h"

class CppSQLite3PreparedStmt;

namespace kvdb {

// Longest text value in bytes; longer texts are cut between characters.
constexpr size_t kMaxTextBytes = 200;
// Longest text read back, in characters.
constexpr int kMaxReadChars = 260;

// A real with 20 significant digits (a float is widened first).
std::string strReal(double value);
void vAppendReal(std::string& out, double value);
// An integer in decimal.
std::string strInt(long long value);
void vAppendInt(std::string& out, long long value);
// A text in the system code page, at most 200 bytes.
std::string strText(const CString& text);
void vAssignText(std::string& out, const CString& text);
// One value of a row: an integer or a real as the column stores it, or a
// text. A real whose text SQLite could read back to another number (beyond
// the range where its reading is exact, or not finite) stays a text, so the
// stored value is the text form's in every case.
struct DbValue {
    enum class Kind : unsigned char { Text, Integer, Real };
    Kind kind = Kind::Text;
    long long integer = 0;
    double real = 0.0;
    // The text; for a number, the text form when it is written otherwise
    // than its digits (empty: the digits).
    std::string text;

    void vSetReal(double value);
    // A real of 0 whose text form is "0.0" (what a row writes for a block the
    // record does not have).
    void vSetZeroReal();
    void vSetInt(long long value);
    void vSetText(const CString& value);
    // Same as vSetText for a text already in the database's form.
    void vSetRawText(const char* value);
    // The value's text form (the digits of strReal/strInt for numbers).
    std::string strText() const;
    void vAppendText(std::string& out) const;
};

// Binds `value` to parameter `index`; a text is bound without a copy, so the
// value must outlive the statement's run.
void vBindValue(CppSQLite3PreparedStmt& stmt, int index, const DbValue& value);

// A text read from the database (null reads as empty).
CString strFromDb(const char* text);

// The schema version in the first row of the version table (0 when there is
// no row or the text is empty or NULL).
double dReadDbVersion();
// The version row's text as stored ("" when the row is missing or null).
std::string strReadDbVersionText();

// Writes one failure line to the log at level 1.
void vLogFailure(const wchar_t* format, const wchar_t* message);

}  // namespace kvdb
