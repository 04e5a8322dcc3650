// Value texts of the job database rows: every value is handed to SQLite as
// the text that a quoted literal would carry, so that the column affinities
// store exactly what the job's text form stores.
#pragma once
#include <string>

#include "kvrtk/platform/mfc/cstring.h"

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
