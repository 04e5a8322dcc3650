// CLines: the job's line library — unique names, look-ups, nearest line,
// show flags — and the screen hit test of a polyline.
#include <cmath>

#include "kvrtk/geometry.h"
#include "line_index.h"
#include "model/name_key.h"

IMPLEMENT_SERIAL(CLines, CObject, VERSIONABLE_SCHEMA | 1)

CLines::CLines() = default;

CLines::~CLines() = default;

void CLines::Empty() {
    m_Lines.vRemoveAll();
    vInvalidateIndex();
}

BOOL CLines::bRemoveAt(INT_PTR i) {
    vInvalidateIndex();
    return m_Lines.bRemoveAt(i);
}

void CLines::vInvalidateIndex() const { m_pIndex.reset(); }

int CLines::bAddOneLine(const CLineArray* line) {
    if (!line || bExistLine(line->m_strName)) return FALSE;
    m_Lines.Add(new CLineArray(*line));
    vInvalidateIndex();
    return TRUE;
}

int CLines::bExistLine(CString name) const { return pGetLine(name) ? TRUE : FALSE; }

// Line names follow the point records' name key: equal once upper-cased.
CLineArray* CLines::pGetLine(CString name) const {
    const std::wstring key = kvrtk::NameKey(name);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CLineArray* line = GetAt(i);
        if (kvrtk::bNameHasKey(line->m_strName, key)) return line;
    }
    return nullptr;
}

int CLines::nDistance(XYH p, double& distance, XYH& foot) const {
    if (!m_pIndex || !m_pIndex->bValidFor(*this)) m_pIndex = std::make_unique<CLineIndex>(*this);
    return m_pIndex->nNearest(*this, p, distance, foot);
}

int CLines::nDistanceScan(XYH p, double& distance, XYH& foot) const {
    double best = 1e20;
    int index = -1;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CLineArray* line = GetAt(i);
        if (!line->bGetShowLine()) continue;
        XYH tmp;
        const double d = CLineArray::ptToSegment(p, line, tmp);
        if (d <= 1e-20) {
            index = static_cast<int>(i);
            best = d;
            foot = tmp;
            break;
        }
        if (d < best) {  // a later line must be strictly nearer
            index = static_cast<int>(i);
            best = d;
            foot = tmp;
        }
    }
    if (index >= 0) distance = best;
    return index;
}

int CLines::bGetShowLine() const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)->bGetShowLine()) return TRUE;
    return FALSE;
}

int CLines::bGetShowPileSym() const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)->bGetShowPileSym()) return TRUE;
    return FALSE;
}

int CLines::bGetShowPileName() const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)->bGetShowPileName()) return TRUE;
    return FALSE;
}

int CLines::bGetShowLineName() const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)->bGetShowLineName()) return TRUE;
    return FALSE;
}

void CLines::vSetShowLine(int on) {
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->vSetShowLine(on);
}

void CLines::vSetShowPileSym(int on) {
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->vSetShowPileSym(on);
}

void CLines::vSetShowPileName(int on) {
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->vSetShowPileName(on);
}

void CLines::vSetShowLineName(int on) {
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->vSetShowLineName(on);
}

int CLines::bGetDrawRect(CRectRange* range, int& first) const {
    if (!bGetShowLine()) return FALSE;
    for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->bGetDrawRect(range, first);
    return TRUE;
}

int bPtNearPolyline(const POINT* points, int count, int x, int y) {
    if (!points || count < 2) return FALSE;
    // The tap lies inside the ellipse about the segment whose focal distances
    // add up to less than the segment length + 3 pixels.
    for (int i = 0; i + 1 < count; ++i) {
        const double ax = points[i].x, ay = points[i].y;
        const double bx = points[i + 1].x, by = points[i + 1].y;
        const double segment = std::hypot(bx - ax, by - ay);
        const double sum = std::hypot(x - ax, y - ay) + std::hypot(x - bx, y - by);
        if (std::fabs(segment - sum) < 3.0) return TRUE;
    }
    return FALSE;
}
