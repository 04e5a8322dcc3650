// Track recorder and reader.
#include "kvrtk/support/save_track.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include <locale.h>

namespace {

constexpr double kMinStep = 0.5;  // metres between written points

bool bOnGlobe(double b, double l, double h) {
    return std::isfinite(b) && std::isfinite(l) && std::isfinite(h) && std::fabs(b) <= std::numbers::pi / 2 &&
           std::fabs(l) <= 2 * std::numbers::pi;
}

// A whole line as one number (blanks around it allowed), in the "C" locale
// whatever locale the host has chosen.
bool bLineNumber(const std::string& line, double& value) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos) return false;
    std::size_t b = line.find_last_not_of(" \t\r");
    const std::string text = line.substr(a, b - a + 1);
    char* end = nullptr;
    value = strtod_l(text.c_str(), &end, cLocale);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

CSaveTrack::CSaveTrack() = default;

CSaveTrack::~CSaveTrack() { bClose(); }

BOOL CSaveTrack::bClose() {
    if (!m_pFile) return TRUE;
    const BOOL ok = m_pFile->Close();
    m_pFile.reset();
    return ok;
}

XYH CSaveTrack::XYHFromBLH84(const BLH& blh) {
    CConvert wgs84;
    wgs84.SetTuoQiu(6378137.0, 298.257223563);
    XYZ xyz;
    wgs84.BLHtoXYZ(blh.B, blh.L, blh.H, &xyz.X, &xyz.Y, &xyz.Z);
    const XYZ plain = xyz;
    const BOOL converted = xyz.bConvert();
    BLH local;
    if (bGetDir() != 0 && !converted) {
        wgs84.XYZtoBLH(plain.X, plain.Y, plain.Z, &local.B, &local.L, &local.H);
    } else {
        local = xyz;
    }
    XYH grid;
    grid = local;
    return grid;
}

void CSaveTrack::vWriteBLH84(const BLH& blh) {
    if (m_bEnable != 1) return;
    if (!m_pFile) {
        auto file = std::make_unique<CStdioFileCe>();
        if (!file->Open(m_strFilePath, "wt")) return;  // the next position tries again
        m_pFile = std::move(file);
        m_LastBLH = blh;
        m_pFile->WriteDouble(blh.B);
        m_pFile->WriteDouble(blh.L);
        m_pFile->WriteDouble(blh.H);
        ++m_nPtNum;
        return;
    }
    const XYH a = XYHFromBLH84(m_LastBLH);
    const XYH b = XYHFromBLH84(blh);
    const double d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.h - a.h) * (b.h - a.h));
    if (!(d > kMinStep)) return;
    m_dLength += d;
    m_LastBLH = blh;
    m_pFile->WriteDouble(blh.B);
    m_pFile->WriteDouble(blh.L);
    m_pFile->WriteDouble(blh.H);
    ++m_nPtNum;
}

void CSaveTrack::vReadXYHArray(const CString& path, std::vector<XYH>& points) {
    CStdioFileCe file;
    if (!file.Open(path, "rt")) return;
    points.clear();
    for (;;) {
        int ok1 = 0, ok2 = 0, ok3 = 0;
        const double b = file.ReadDouble(&ok1);
        if (!ok1) break;
        const double l = file.ReadDouble(&ok2);
        if (!ok2) break;
        const double h = file.ReadDouble(&ok3);
        if (!ok3 || !bOnGlobe(b, l, h)) break;
        points.push_back(XYHFromBLH84(BLH(b, l, h)));
    }
}

BOOL CSaveTrack::bReadTrackFile(const CString& path, std::vector<XYH>& points, int& badLine, std::string& reason) {
    badLine = 0;
    reason.clear();
    points.clear();
    CStdioFileCe file;
    if (!file.Open(path, "rt")) {
        reason = "cannot be opened";
        return FALSE;
    }
    static const char* const kWhat[] = {"latitude", "longitude", "height"};
    double v[3] = {};
    int at = 0;         // numbers of the open triple
    int firstLine = 0;  // line of its first number
    int blankLine = 0;  // first of the blank lines seen since the last number
    CString text;
    for (int line = 1; file.ReadString(text); ++line) {
        const std::string s = text.ToUtf8();
        if (s.find_first_not_of(" \t\r") == std::string::npos) {
            // Blank lines are allowed only at the end of the file.
            if (blankLine == 0) blankLine = line;
            continue;
        }
        if (blankLine != 0) {
            badLine = blankLine;
            reason = "blank line inside the track";
            return FALSE;
        }
        if (!bLineNumber(s, v[at])) {
            badLine = line;
            reason = std::string(kWhat[at]) + " is not a number";
            return FALSE;
        }
        if (at == 0) firstLine = line;
        if (++at < 3) continue;
        at = 0;
        if (!bOnGlobe(v[0], v[1], v[2])) {
            badLine = firstLine;
            reason = "position off the globe";
            return FALSE;
        }
        points.push_back(XYHFromBLH84(BLH(v[0], v[1], v[2])));
    }
    if (at != 0) {
        badLine = firstLine;
        reason = "the last point is incomplete";
        return FALSE;
    }
    return TRUE;
}
