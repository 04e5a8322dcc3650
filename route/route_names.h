// Route point names as the exports read them.
//
// A pile has a name of 1 to 4 characters. Any longer name is a feature point
// "head-tail": the tail's first three characters are the sequence number of
// the feature at its pile, the fourth is the feature letter and the digits
// after it the feature number. A tail starting with "z" names a straight-line
// pile instead. A longer name without "-" has an empty tail: a plain profile
// point.
#pragma once
#include "kvrtk/platform/mfc/cstring.h"

namespace kvroute {

struct FeatureName {
    CString head;        // text before the first "-"
    CString tail;        // text after it (empty without "-")
    CString sequence;    // first three characters of the tail
    wchar_t letter = 0;  // fourth character of the tail; 0 when the tail is shorter
    int number = 0;      // leading digits after the letter; 0 when absent
    CString digits;      // those digits as written
    bool straightPile = false;  // tail begins with "z"
};

bool bIsPileName(const CString& name);
FeatureName DecodeFeature(const CString& name);

// One row of the crossing code table of both formats.
struct CrossingCode {
    int code;
    const wchar_t* object;  // SiWei crossing object
    int symbol;             // DaoHeng symbol; 0 keeps the previous one
    int cls;                // DaoHeng class
};
// The row of a crossing code; codes outside the table give "其他".
const CrossingCode& FindCrossing(int code);

// Crossing code and crossing height (whole metres) of a "v" feature's digits:
// the first two digits are the code, the rest the height.
void vSplitCrossing(const CString& digits, int& code, int& height);

}  // namespace kvroute
