// The numbers of the kvrtk options: one reader for every option that takes a
// number, a list of numbers or a picture size, and one message form for a
// value it refuses, naming the option and its range:
//   kvrtk: --size: expected WIDTHxHEIGHT between 16 and 4096
//   kvrtk: --timeout: expected a number of seconds above 0
// A refused or missing value is bad usage: the line above and exit status 2.
// Numbers are read by ParseNumber (field_text.h): decimal only, no blanks,
// nothing after the number, no "inf" or "nan".
#pragma once
#include <cmath>
#include <string>
#include <vector>

namespace kvtool {

struct OptionRange {
    const char* option;         // "--timeout"
    const char* what;           // "a number of seconds"
    double low = -HUGE_VAL;     // the range; an infinite end is open
    double high = HUGE_VAL;
    bool aboveLow = false;      // low itself is refused ("above 0")
    bool whole = false;         // whole numbers only
    const char* note = nullptr; // said after the range (", at most N pixels")
};

// "--timeout: expected a number of seconds above 0".
std::string OptionExpected(const OptionRange& range);

// Prints "kvrtk: " and OptionExpected on stderr and returns 2 (bad usage).
int BadOption(const OptionRange& range);

// One number in the range.
bool ReadOptionNumber(const std::string& text, const OptionRange& range, double& value);
// A whole number in the range (range.whole is implied).
bool ReadOptionWhole(const std::string& text, const OptionRange& range, long long& value);
// From `fewest` to `most` comma-separated numbers, each in the range ("X,Y[,H]").
bool ReadOptionNumbers(const std::string& text, const OptionRange& range, std::size_t fewest, std::size_t most,
                       std::vector<double>& values);
// WIDTHxHEIGHT (an upper-case X too), both whole numbers in the range.
bool ReadOptionSize(const std::string& text, const OptionRange& range, int& width, int& height);

}  // namespace kvtool
