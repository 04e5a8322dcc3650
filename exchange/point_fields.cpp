// Fields of a point-list line: normalising the line, cutting it at its
// separators and reading numbers and sexagesimal angles.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/exchange/point_lists.h"

namespace kvexchange {

void vNormalizeLine(CString& line) {
    line.Trim();
    std::wstring& s = line.str();
    // Tabs become blanks and each run of blanks shrinks to one, in one pass:
    // the result is the same as deleting one of two adjacent blanks until no
    // two stand together.
    size_t out = 0;
    bool lastBlank = false;
    for (size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i] == L'\t' ? L' ' : s[i];
        if (c == L' ' && lastBlank) continue;
        lastBlank = c == L' ';
        s[out++] = c;
    }
    s.resize(out);
}

CString strField(const CString& line, int index, wchar_t separator) {
    const std::wstring& s = line.str();
    size_t start = 0;
    for (int n = 0; n < index; ++n) {
        size_t next = s.find(separator, start);
        if (next == std::wstring::npos) return CString();
        start = next + 1;
    }
    size_t end = s.find(separator, start);
    if (end == std::wstring::npos) end = s.size();
    return CString(std::wstring_view(s).substr(start, end - start));
}

wchar_t chFormatSeparator(int format) { return format >= 0 && format <= 2 ? L',' : L' '; }

double dNumberField(const CString& field) {
    // A plain decimal ("-12.345", the usual field) is read by from_chars;
    // like wcstod it rounds correctly, so the value is the same. Anything
    // else (blanks, exponents, hexadecimal, trailing text) goes to wcstod.
    const std::wstring& s = field.str();
    char plain[64];
    if (!s.empty() && s.size() < sizeof plain) {
        size_t n = 0;
        for (wchar_t c : s) {
            if ((c < L'0' || c > L'9') && c != L'.' && c != L'-') break;
            plain[n++] = static_cast<char>(c);
        }
        double v = 0;
        const auto r = std::from_chars(plain, plain + n, v);
        if (n == s.size() && r.ec == std::errc() && r.ptr == plain + n) return std::isfinite(v) ? v : 0.0;
    }
    const double v = std::wcstod(field.GetString(), nullptr);
    // NaN and infinities would reach the database as NULL and every later
    // computation as garbage: they read as "not a number".
    return std::isfinite(v) ? v : 0.0;
}

double dAngleField(const CString& field) {
    double v = dNumberField(field);
    // The hemisphere letter that the exports write after the digits.
    CString text(field);
    text.TrimRight();
    bool southOrWest = false;
    if (!text.IsEmpty()) {
        const wchar_t last = text[text.GetLength() - 1];
        southOrWest = last == L'S' || last == L's' || last == L'W' || last == L'w';
    }
    // The absolute value is split, so that -31.30 is -31°30' and not
    // -31°29'100": the guard against 29.9999999 minutes only works upwards.
    const bool negative = v < 0 || southOrWest;
    v = std::fabs(v);
    const double d = std::trunc(v);
    const double m = std::trunc((v - d) * 100.0 + 1e-7);
    const double s = (v - d) * 10000.0 - m * 100.0;
    const double radians = (d + m / 60.0 + s / 3600.0) * 3.14159265358979323846 / 180.0;
    return negative ? -radians : radians;
}

namespace {

struct Fields {
    int name = -1, code = -1, x = -1, y = -1, h = -1;
};

// Field positions of each line format (see the table in point_lists.h).
Fields FieldsOf(int format) {
    switch (format) {
    case 0: case 3: return {0, -1, 1, 2, 3};
    case 1: case 4: return {0, 1, 2, 3, 4};
    case 2: case 5: return {3, -1, 0, 1, 2};
    case 6: return {0, -1, 2, 1, 3};
    case 7: return {0, 4, 2, 1, 3};
    default: return {};
    }
}

// Name, code and the three coordinate texts of a line.
struct LineFields {
    CString name, code = CString(L"?"), x, y, h;
};

LineFields Split(CString& line, int format) {
    LineFields out;
    const Fields f = FieldsOf(format);
    if (f.name < 0) return out;
    vNormalizeLine(line);
    const wchar_t sep = chFormatSeparator(format);
    out.name = strField(line, f.name, sep);
    if (f.code >= 0) out.code = strField(line, f.code, sep);
    out.x = strField(line, f.x, sep);
    out.y = strField(line, f.y, sep);
    out.h = strField(line, f.h, sep);
    return out;
}

}  // namespace

namespace {

// A sexagesimal DDD.MMSSsss field, read strictly: a number, optionally
// followed by its hemisphere letter, whose minutes and seconds are below 60.
// Empty reason and the angle in radians, or the reason it is refused.
std::string AngleField(std::string text, double& radians, bool& number) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    bool southOrWest = false;
    if (!text.empty() && std::strchr("NnSsEeWw", text.back())) {
        southOrWest = std::strchr("SsWw", text.back()) != nullptr;
        text.pop_back();
    }
    double v = 0;
    number = bReadNumber(text, v);
    if (!number) return "is not a number";
    const bool negative = v < 0 || southOrWest;
    v = std::fabs(v);
    // The same split as dAngleField, whose guard takes 29.9999999 minutes up.
    const double d = std::trunc(v);
    const double m = std::trunc((v - d) * 100.0 + 1e-7);
    const double s = (v - d) * 10000.0 - m * 100.0;
    if (m >= 60) return "has " + std::to_string(static_cast<int>(m)) + " minutes (DDD.MMSSsss)";
    if (s >= 60 - 1e-8) return "has " + std::to_string(static_cast<int>(s)) + " seconds (DDD.MMSSsss)";
    radians = (d + m / 60.0 + s / 3600.0) * 3.14159265358979323846 / 180.0;
    if (negative) radians = -radians;
    return std::string();
}

}  // namespace

ListLine ReadListLine(const CString& line, PointListKind kind, int format, CPointArray& point, std::string& reason) {
    const bool power = kind == PointListKind::Power;
    const bool angles = kind == PointListKind::Wgs84;
    const Fields f = power ? Fields{3, -1, 0, 1, 2} : FieldsOf(format);
    const wchar_t sep = power ? L',' : chFormatSeparator(format);
    if (f.name < 0) {
        reason = "unknown line format " + std::to_string(format);
        return ListLine::Fault;
    }
    const size_t fieldCount = static_cast<size_t>(std::count(line.str().begin(), line.str().end(), sep)) + 1;
    const int at[3] = {f.x, f.y, f.h};
    static const char* const kGrid[3] = {"X", "Y", "H"};
    static const char* const kGeodetic[3] = {"latitude", "longitude", "height"};
    double value[3] = {0, 0, 0};
    std::string why[3];
    bool anyNumber = false;  // a line without any number in its number fields is a header
    for (int k = 0; k < 3; ++k) {
        if (static_cast<size_t>(at[k]) >= fieldCount) {
            why[k] = "is missing";
            continue;
        }
        const std::string text = strField(line, at[k], sep).ToUtf8();
        bool number = false;
        if (angles && k < 2)
            why[k] = AngleField(text, value[k], number);
        else if (!(number = bReadNumber(text, value[k])))
            why[k] = "is not a number";
        anyNumber = anyNumber || number;
        if (!why[k].empty()) why[k] += ": " + strEchoField(text);
    }
    for (int k = 0; k < 3; ++k) {
        if (why[k].empty()) continue;
        reason = "field " + std::to_string(at[k] + 1) + " (" + (angles ? kGeodetic[k] : kGrid[k]) + ") " + why[k];
        return anyNumber ? ListLine::Fault : ListLine::NoNumbers;
    }
    point = CPointArray();
    point.m_strName = strField(line, f.name, sep);
    point.m_strCode = power ? CString(L"Power") : f.code >= 0 ? strField(line, f.code, sep) : CString(L"?");
    if (point.m_strName.IsEmpty()) {
        reason = "the point has no name";
        return ListLine::Fault;
    }
    if (angles) {
        constexpr double kRadian = 3.14159265358979323846 / 180.0;
        if (std::fabs(value[0]) > 90 * kRadian) {
            reason = "field " + std::to_string(at[0] + 1) + " (latitude) is beyond 90 degrees";
            return ListLine::Fault;
        }
        if (std::fabs(value[1]) > 180 * kRadian) {
            reason = "field " + std::to_string(at[1] + 1) + " (longitude) is beyond 180 degrees";
            return ListLine::Fault;
        }
        point.m_GPSPoint.BLH84Set(BLH(value[0], value[1], value[2]));
    } else {
        // North and east in the installed system's unit, kept in metres.
        const double unit = dInstalledGridMetres();
        point.m_GPSPoint.XYHSet(XYH(value[0] * unit, value[1] * unit, value[2]));
    }
    if (!bCheckListPoint(point, reason)) {
        reason = "point " + strEchoField(point.m_strName.ToUtf8()) + ": " + reason;
        return ListLine::Fault;
    }
    return ListLine::Point;
}

CPointArray PointFromGridLine(CString line, int format) {
    const LineFields f = Split(line, format);
    CPointArray point;
    point.m_strName = f.name;
    point.m_strCode = f.code;
    const double unit = dInstalledGridMetres();
    point.m_GPSPoint.XYHSet(XYH(dNumberField(f.x) * unit, dNumberField(f.y) * unit, dNumberField(f.h)));
    return point;
}

CPointArray PointFrom84Line(CString line, int format) {
    const LineFields f = Split(line, format);
    CPointArray point;
    point.m_strName = f.name;
    point.m_strCode = f.code;
    point.m_GPSPoint.BLH84Set(BLH(dAngleField(f.x), dAngleField(f.y), dNumberField(f.h)));
    return point;
}

CPointArray PointFromPowerLine(CString line) {
    vNormalizeLine(line);
    CPointArray point;
    point.m_strName = strField(line, 3, L',');
    point.m_strCode = L"Power";
    const double unit = dInstalledGridMetres();
    point.m_GPSPoint.XYHSet(XYH(dNumberField(strField(line, 0, L',')) * unit,
                                dNumberField(strField(line, 1, L',')) * unit, dNumberField(strField(line, 2, L','))));
    return point;
}

}  // namespace kvexchange
