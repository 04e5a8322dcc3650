// The SiWei export of a route: the coordinate file ".dat" (piles and
// straight-line piles with their grid coordinates) and the profile
// description ".med" (one labelled line per station, crossing and terrain
// point).
//
// Mileages on a line are the horizontal distance from the previous pile,
// except terrain points, which give theirs from the first pile. Turning
// angles are the deflections at each pile (d.mmss, 0 at the last pile).
// Crossing angles are in degrees between the pile line and the crossed
// feature: a ditch or road measured by its two edges (width 0 in the name)
// is taken to be measured square across, so the feature runs perpendicular
// to the edge line; otherwise the crossing is taken as square (90.0).
#include <cmath>
#include <string>

#include "kvrtk/route.h"
#include "route/route_names.h"
#include "route/route_text.h"
#include "route/route_walk.h"

using namespace kvroute;

namespace {

constexpr double kPi = 3.14159265358979323846;
const wchar_t* const kTrail = L"    \n";

// Label of a linear crossing, padded to the column of the other labels.
const wchar_t* pLinearLabel(wchar_t letter) {
    switch (letter) {
    case L'l': return L"沟：          ";
    case L'k': return L"乡村路：      ";
    case L'h': return L"大坎路：      ";
    case L'p': return L"公路：        ";
    case L'r': return L"小坎路：      ";
    case L'f': return L"铁路：        ";
    default: return nullptr;
    }
}

// Angle in degrees (0 to 90) between two grid directions.
double dAcuteAngle(double ax, double ay, double bx, double by) {
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la <= 1e-20 || lb <= 1e-20) return 90.0;
    double c = std::fabs(ax * bx + ay * by) / (la * lb);
    if (c > 1) c = 1;
    return std::acos(c) * 180.0 / kPi;
}

}  // namespace

void CDaoHengGraph::vExportSiWei(LPCTSTR path) {
    m_bExportOk = FALSE;
    if (m_ZhuangArray.size() < 2 || m_DHPtArray.empty()) {
        vShowMessage(L"桩位少于两个,无法导出线路...");
        return;
    }
    const auto& points = m_DHPtArray;
    const auto& piles = m_ZhuangArray;
    std::wstring dat, med;
    const XYHPT& first = piles[0];
    vAppendF(dat, L"%s,%.3f,%.3f,%.3f,--GPS PT.\n", first.strName.GetString(), points[0].x, points[0].y, points[0].h);
    vAppendF(med, L"测站：       %s      高程：%.3f   里程：0.000    \n", first.strName.GetString(), points[0].h);

    RouteWalk walk(points, piles);
    for (size_t i = 1; i < points.size(); ++i) {
        const XYHPT& p = points[i];
        if (walk.bTakePile(i)) {
            if (walk.bOpeningPile()) continue;
            const size_t k = walk.nPileIndex();
            const XYHPT& prev = piles[k - 1];
            double turn = 0.0;
            if (k + 1 < piles.size())
                nsum2(prev.x, prev.y, p.x, p.y, piles[k + 1].x, piles[k + 1].y, turn);
            vAppendF(dat, L"%s,%.3f,%.3f,%.3f,--GPS PT.\n", p.strName.GetString(), p.x, p.y, p.h);
            vAppendF(med, L"转角桩：     %s      高程：%.3f   里程：%.3f  转角：%.4f", p.strName.GetString(), p.h,
                     RouteWalk::dHorizontal(prev, p), turn);
            med += kTrail;
            continue;
        }
        const FeatureName f = DecodeFeature(p.strName);
        const XYHPT& prev = walk.Previous();
        const XYH next = walk.Next();
        const double d = RouteWalk::dHorizontal(prev, p);
        if (f.straightPile) {
            vAppendF(dat, L"%s,%.3f,%.3f,%.3f,--GPS PT.\n", f.tail.GetString(), p.x, p.y, p.h);
            vAppendF(med, L"直线桩：     %s      高程：%.3f   里程：%.3f", f.tail.GetString(), p.h, d);
            med += kTrail;
            continue;
        }
        if (f.letter == L'g') continue;
        if (f.letter == L'm') {
            vAppendF(med, L"独立坟：      t%s      高程：%.3f   里程：%.3f", f.tail.GetString(), p.h, d);
            med += kTrail;
            continue;
        }
        if (f.letter == L'v') {
            int code = 0, height = 0;
            vSplitCrossing(f.digits, code, height);
            vAppendF(med, L"线路跨越：    %s      高程：%.3f   里程：%.3f  高度：%d   交叉角：%.1f            跨越物：%s\n",
                     p.strName.GetString(), p.h, d, height, 90.0, FindCrossing(code).object);
            continue;
        }
        if (const wchar_t* label = pLinearLabel(f.letter)) {
            double along = 0;
            double angle = sum1(prev.x, prev.y, next.x, next.y, p.x, p.y, along);
            if (f.letter != L'f' && std::fabs(angle - 180.0) <= 10.0) angle = 180.0;
            double height = p.h;
            if (angle == 180.0 && i + 1 < points.size()) height = points[i + 1].h;
            CString width;
            double crossing = 90.0;
            if (f.number != 0) {
                width.Format(L"宽度：%d", f.number);
            } else if (i + 2 < points.size() && !walk.bIsNextPile(i + 1) && !walk.bIsNextPile(i + 2)) {
                const XYHPT& e1 = points[i + 1];
                const XYHPT& e2 = points[i + 2];
                width.Format(L"宽度：%.3f", RouteWalk::dHorizontal(e1, e2));
                // Edges measured square across: the feature runs perpendicular to them.
                crossing = 90.0 - dAcuteAngle(next.x - prev.x, next.y - prev.y, e2.x - e1.x, e2.y - e1.y);
                i += 2;  // the edge points belong to this feature
            } else {
                // No two edge points follow (end of the route, or a pile next):
                // the feature is still written, with no width.
                width = L"宽度：0";
            }
            vAppendF(med, L"%s%s      高程：%.3f   里程：%.3f  %s   高度：0.0   交叉角：%.1f\n", label,
                     p.strName.GetString(), height, d, width.GetString(), crossing);
            continue;
        }
        // Everything else is a terrain point of the profile.
        const CString name = f.tail.IsEmpty() ? p.strName : f.tail;
        vAppendF(med, L"地形点：      %s      高程：%.3f      里程：%.3f", name.GetString(), p.h,
                 RouteWalk::dHorizontal(first, p));
        med += kTrail;
    }

    const CString base = strBaseName(CString(path ? path : L""));
    if (!bWriteWholeFile(base + L".dat", dat) || !bWriteWholeFile(base + L".med", med)) return;
    m_bExportOk = TRUE;
}
