// Reading and printing the text fields of the kvrtk commands: strict
// numbers, names escaped so that one row stays one row, echoes of bad input
// cut to a readable length.
#pragma once
#include <string>
#include <string_view>

namespace kvtool {

// A decimal number: optional sign, digits with an optional point, optional
// exponent; nothing before or after it. Hexadecimal, "inf", "nan", blanks and
// embedded NUL bytes are refused, and so is a value too large for a double.
// A value too small for a double reads as the nearest double (maybe 0).
bool ParseNumber(std::string_view text, double& value);

// A positive decimal integer up to max, digits only (no sign, no blanks).
bool ParseCode(const std::string& text, long max, long& value);

// The text with backslash, tab, line feed, carriage return and the other
// control bytes written as \\, \t, \n, \r and \xNN, so that a field never
// splits a tab-separated row or a line.
std::string EscapeField(const std::string& text);

// EscapeField of at most the first `limit` bytes (cut on a UTF-8 character
// boundary), with "..." after a cut.
std::string EchoOf(const std::string& text, std::size_t limit = 80);

// printf "%.*f" without the sign of a value that prints as zero ("0.000000",
// never "-0.000000"); AppendFixed appends it to a line.
std::string Fixed(double value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);

}  // namespace kvtool
