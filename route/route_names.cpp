// Route point names as the exports read them (see route_names.h).
#include "route/route_names.h"

#include "route/route_text.h"

namespace kvroute {

// Only the length decides, so any 1 to 4 characters count as a pile name.
bool bIsPileName(const CString& name) { return name.GetLength() >= 1 && name.GetLength() <= 4; }

FeatureName DecodeFeature(const CString& name) {
    FeatureName f;
    // Splits at the first "-" only; later dashes stay in the tail.
    const int dash = name.Find(L'-');
    if (dash < 0) {
        f.head = name;
        return f;
    }
    f.head = name.Left(dash);
    f.tail = name.Mid(dash + 1);
    f.straightPile = !f.tail.IsEmpty() && f.tail[0] == L'z';
    f.sequence = f.tail.Left(3);
    // Example: tail "001l12" gives sequence "001", letter 'l', digits "12" and number 12.
    if (f.tail.GetLength() >= 4) {
        f.letter = f.tail[3];
        int end = 4;
        while (end < f.tail.GetLength() && f.tail[end] >= L'0' && f.tail[end] <= L'9') ++end;
        f.digits = f.tail.Mid(4, end - 4);
        f.number = nLeadingNumber(f.tail, 4);
    }
    return f;
}

namespace {

// FindCrossing searches linearly and returns the first row with a matching code. Each code appears
// once.
const CrossingCode kCodes[] = {
    {20, L"220V线", 30, 8},      {38, L"380V线", 31, 8},     {10, L"10KV线", 32, 8},
    {35, L"35KV线", 33, 35},     {11, L"110KV线", 34, 35},   {22, L"220KV线", 35, 35},
    {33, L"330KV线", 36, 35},    {50, L"500KV线", 37, 35},   {66, L"66KV线", 38, 35},
    {54, L"154KV线", 39, 35},    {12, L"通讯线", 40, 1},     {13, L"一级通信线", 41, 1},
    {14, L"二级通信线", 42, 1},  {15, L"三级通信线", 43, 1}, {16, L"广播线", 44, 1},
    {60, L"围墙\t", 88, 1},
};
const CrossingCode kOther = {-1, L"其他", 0, 1};

}  // namespace

const CrossingCode& FindCrossing(int code) {
    for (const CrossingCode& c : kCodes)
        if (c.code == code) return c;
    return kOther;
}

void vSplitCrossing(const CString& digits, int& code, int& height) {
    // Example: "3512" gives code 35 and height 12. "3" gives code 3 and height 0, because Mid(1)
    // of a single character is empty.
    code = nLeadingNumber(digits.Left(2), 0);
    height = nLeadingNumber(digits.Mid(digits.GetLength() < 2 ? digits.GetLength() : 2), 0);
}

}  // namespace kvroute
