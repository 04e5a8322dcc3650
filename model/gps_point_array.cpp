// CGPSPointArray: the points of one reference station.
#include "kvrtk/model/gps_point_array.h"

#include <memory>
#include <vector>

#include "kvrtk/model/point_row_store.h"
#include "model/name_key.h"
#include "model/text_form.h"
#include "support/load_all.h"
#include "kvrtk/platform/win/win.h"

// Registers the class for MFC serialization with schema 1; VERSIONABLE_SCHEMA lets a load accept
// archives written under other schema numbers.
IMPLEMENT_SERIAL(CGPSPointArray, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Written by both the archive form and the text form. bReadFile rejects any other value, while
// Serialize reads the value without checking it.
constexpr int kRecordVersion = 1;

// Each predicate names the stored forms in which a getter can answer straight from the stored
// values, without installing the station's shift.
bool AnswersGrid(BYTE form) { return form == CGPSPoint::kGrid; }
bool AnswersLocal(BYTE form) { return form == CGPSPoint::kLocalGeodetic; }
// Both WGS-84 forms, geodetic and Earth-centred, answer bBLH84Get and bXYZ84Get alike.
bool AnswersWgs84(BYTE form) { return form == CGPSPoint::kWgs84Geodetic || form == CGPSPoint::kWgs84Ecef; }

}  // namespace

CGPSPointArray::CGPSPointArray() = default;

CGPSPointArray::CGPSPointArray(const CRefPt& refPt) { m_RefPt = refPt; }

CGPSPointArray::CGPSPointArray(const CRefPt* refPt) { m_RefPt = refPt; }

CGPSPointArray::~CGPSPointArray() { m_PointArray.vRemoveAll(); }

CPointArray* CGPSPointArray::GetAt(INT_PTR index) const {
    // There is no bounds check here, so callers must range-check. Every element this file adds is
    // a CPointArray, which the cast relies on.
    return static_cast<CPointArray*>(m_PointArray.GetAt(index));
}

const CPointArray* CGPSPointArray::pShownAt(int index) const {
    // An index that is out of range and a hidden point both give nullptr, so the index getters
    // fail the same way in either case.
    if (index < 0 || index >= GetSize()) return nullptr;
    const CPointArray* point = GetAt(index);
    return point && point->bShowPoint() ? point : nullptr;
}

// ---- look-ups ------------------------------------------------------------

CPointArray* CGPSPointArray::pGetPoint(const CString& name, const CString& code) const {
    // Returns the first shown point whose name matches under bSameName. An empty code matches any
    // code, so ("P1", "") returns the first shown "P1" whatever its code.
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CPointArray* point = GetAt(i);
        if (!point->bShowPoint()) continue;
        if (!kvrtk::bSameName(point->m_strName, name)) continue;
        if (!code.IsEmpty() && point->m_strCode != code) continue;
        return point;
    }
    return nullptr;
}

BOOL CGPSPointArray::bGetFirstName(CString& name) const {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i)->bShowPoint()) {
            name = GetAt(i)->m_strName;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CGPSPointArray::bGetLastName(CString& name) const {
    // On an empty list the start index is -1, so the loop does not run and the method returns
    // FALSE.
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
        if (GetAt(i)->bShowPoint()) {
            name = GetAt(i)->m_strName;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CGPSPointArray::bGetNearPt(const CString& name, CString& nearName, BOOL next) const {
    const INT_PTR size = GetSize();
    for (INT_PTR i = 0; i < size; ++i) {
        const CPointArray* point = GetAt(i);
        if (!point->bShowPoint() || !kvrtk::bSameName(point->m_strName, name)) continue;
        // Neighbours are taken by list position, shown or not.
        if (i > 0 && i < size - 1) {
            nearName = GetAt(next ? i + 1 : i - 1)->m_strName;
            return TRUE;
        }
        // Example with three points: a match at 0 with next FALSE returns FALSE, and a match at 2
        // with next TRUE also returns FALSE. A one-point list never has a neighbour.
        if (i == 0) {
            if (size > 1 && next) {
                nearName = GetAt(1)->m_strName;
                return TRUE;
            }
            return FALSE;
        }
        if (size > 1 && !next) {  // the last point
            nearName = GetAt(i - 1)->m_strName;
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- coordinates ---------------------------------------------------------

template <class T, class Convert>
BOOL CGPSPointArray::bWorker(const CPointArray* point, bool answeredAsStored, T& out, Convert convert) {
    if (!point) return FALSE;
    // The stored form already is the requested one, so no shift is needed.
    if (answeredAsStored) {
        out = convert(point->m_GPSPoint);
        return TRUE;
    }
    XYH previous;
    // Installs this station's shift and saves the one in force. If that fails, out is left
    // untouched and the method returns FALSE.
    if (!m_RefPt.bComShiftPar(&previous)) return FALSE;
    out = convert(point->m_GPSPoint);
    // Restores the saved shift only after the conversion; otherwise this station's shift would
    // stay installed for the next group's conversions.
    SetShiftPar(previous);
    return TRUE;
}

// A null point makes answeredAsStored false, but bWorker still returns FALSE before it converts
// anything.
BOOL CGPSPointArray::bXYHGet(const CPointArray* point, XYH& xyh) {
    return bWorker(point, point && AnswersGrid(point->m_GPSPoint.uGetCoordType()), xyh,
                   [](const CGPSPoint& p) { return p.XYHGet(); });
}

BOOL CGPSPointArray::bBLHGet(const CPointArray* point, BLH& blh) {
    return bWorker(point, point && AnswersLocal(point->m_GPSPoint.uGetCoordType()), blh,
                   [](const CGPSPoint& p) { return p.BLHGet(); });
}

BOOL CGPSPointArray::bBLH84Get(const CPointArray* point, BLH& blh) {
    return bWorker(point, point && AnswersWgs84(point->m_GPSPoint.uGetCoordType()), blh,
                   [](const CGPSPoint& p) { return p.BLH84Get(); });
}

BOOL CGPSPointArray::bXYZ84Get(const CPointArray* point, XYZ& xyz) {
    return bWorker(point, point && AnswersWgs84(point->m_GPSPoint.uGetCoordType()), xyz,
                   [](const CGPSPoint& p) { return p.XYZ84Get(); });
}

// The by-name overloads pass an empty code through pGetPoint, so they use the first shown point of
// that name with any code.
BOOL CGPSPointArray::bXYHGet(XYH& xyh, const CString& name) { return bXYHGet(pGetPoint(name), xyh); }
BOOL CGPSPointArray::bXYHGet(XYH& xyh, int index) {
    const CPointArray* point = pShownAt(index);
    return point ? bXYHGet(point, xyh) : FALSE;
}
BOOL CGPSPointArray::bBLHGet(BLH& blh, const CString& name) { return bBLHGet(pGetPoint(name), blh); }
BOOL CGPSPointArray::bBLHGet(BLH& blh, int index) {
    const CPointArray* point = pShownAt(index);
    return point ? bBLHGet(point, blh) : FALSE;
}
BOOL CGPSPointArray::bBLH84Get(BLH& blh, const CString& name) { return bBLH84Get(pGetPoint(name), blh); }
BOOL CGPSPointArray::bBLH84Get(BLH& blh, int index) {
    const CPointArray* point = pShownAt(index);
    return point ? bBLH84Get(point, blh) : FALSE;
}
BOOL CGPSPointArray::bXYZ84Get(XYZ& xyz, const CString& name) { return bXYZ84Get(pGetPoint(name), xyz); }
BOOL CGPSPointArray::bXYZ84Get(XYZ& xyz, int index) {
    const CPointArray* point = pShownAt(index);
    return point ? bXYZ84Get(point, xyz) : FALSE;
}

// Error and time come straight from the stored point; no shift is involved.
BOOL CGPSPointArray::bGetError(XYH& error, const CString& name) const {
    const CPointArray* point = pGetPoint(name);
    return point ? point->m_GPSPoint.bGetError(error) : FALSE;
}
BOOL CGPSPointArray::bGetError(XYH& error, int index) const {
    const CPointArray* point = pShownAt(index);
    return point ? point->m_GPSPoint.bGetError(error) : FALSE;
}
BOOL CGPSPointArray::bGetTime(PointTime& time, const CString& name) const {
    const CPointArray* point = pGetPoint(name);
    return point ? point->m_GPSPoint.bGetTime(time) : FALSE;
}
BOOL CGPSPointArray::bGetTime(PointTime& time, int index) const {
    const CPointArray* point = pShownAt(index);
    return point ? point->m_GPSPoint.bGetTime(time) : FALSE;
}

BOOL CGPSPointArray::bXYHGetBaseError(const CPointArray* point, XYH& vector) {
    // A station position shorter than a metre from the Earth's centre was
    // never received.
    if (m_RefPt.m_xyzGPSBase.dis() < 1.0) {
        // Only this early exit zeroes the vector. A null point with a valid station returns FALSE
        // and leaves the vector as it was.
        vector = XYH();
        return FALSE;
    }
    if (!point) return FALSE;
    CGPSPoint station;
    // The station is stored as a WGS-84 Earth-centred point so that its grid value goes through
    // the same shift as the point's.
    station.XYZ84Set(m_RefPt.m_xyzGPSBase);
    // Both ends with this station's shift in force; a point stored as grid
    // answers with its stored triple, which already carries its shift.
    XYH previous;
    if (!m_RefPt.bComShiftPar(&previous)) return FALSE;
    const XYH pointGrid = point->m_GPSPoint.XYHGet();
    const XYH stationGrid = station.XYHGet();
    SetShiftPar(previous);
    // Station to point: a point at (100,200,10) with the station at (90,180,5) gives (10,20,5).
    vector = pointGrid - stationGrid;
    return TRUE;
}

// ---- adding --------------------------------------------------------------

BOOL CGPSPointArray::bAddOnePt(int group, const CPointArray& point, BOOL always) {
    // Without always, a record of the same name, shown or hidden, is replaced instead of a new one
    // being added. The database row is replaced first, and the record in memory changes only if
    // the database accepted the change.
    if (!always) {
        if (point.uDataGetPtType() != CPointArray::kNormalKeyed) MessageBeep(0);
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            CPointArray* existing = GetAt(i);
            if (!kvrtk::bSameName(existing->m_strName, point.m_strName)) continue;
            CPointArray replacement(point);
            if (DB_Gps_ReplacePt(group, &replacement, existing)) existing->vReplace(replacement);
            return FALSE;  // nothing was added
        }
    }
    // The copy stays owned here until the database accepts it; on failure it is freed and the list
    // is unchanged.
    auto copy = std::make_unique<CPointArray>(point);
    if (!DB_Gps_AddOnePt(group, copy.get())) return FALSE;
    // With always, the beep sounds only after the row was stored.
    if (always && copy->uDataGetPtType() != CPointArray::kNormalKeyed) MessageBeep(0);
    m_PointArray.Add(copy.release());
    return TRUE;
}

bool CGPSPointArray::DB_Gps_AddOnePt(int index, CPointArray* point) {
    // A negative index or a null point is refused before the store is reached. A missing store
    // also gives false.
    if (index < 0 || !point) return false;
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bAddPoint(index, *point);
}

bool CGPSPointArray::DB_Gps_ReplacePt(int index, CPointArray* newPoint, CPointArray* oldPoint) {
    if (index < 0 || !newPoint || !oldPoint) return false;
    IPointRowStore* store = kvGetPointRowStore();
    return store && store->bReplacePoint(index, *newPoint, *oldPoint);
}

// ---- archive form --------------------------------------------------------
//
// The reference point, then int version 1, int count and each point record
// in list order (no class records).

void CGPSPointArray::Serialize(CArchive& ar) {
    // Order: the reference point, the version, the count, then each record.
    if (ar.IsStoring()) {
        m_RefPt.Serialize(ar);
        ar << kRecordVersion << static_cast<int>(GetSize());
        for (INT_PTR i = 0; i < GetSize(); ++i) GetAt(i)->Serialize(ar);
        return;
    }
    // Everything is read before the group changes: a short or malformed
    // archive throws and leaves the group as it was.
    CRefPt refPt;
    refPt.Serialize(ar);
    int version = 0, count = 0;
    // The version is read but not compared with kRecordVersion.
    ar >> version >> count;
    auto points = kvsupport::ReadRecords<CPointArray>(ar, count);
    m_RefPt = refPt;
    kvsupport::ReplaceAll(m_PointArray, points);
}

// ---- text form -----------------------------------------------------------

void CGPSPointArray::vWriteFile(CStdioFileCe& file) const {
    using namespace kvmodel;
    WriteLabel(file, L"Point array version:", L"点列的版本:", L"點列的版本:");
    // In the text form the version comes before the reference point, unlike the archive form.
    WriteValue(file, L"%d", kRecordVersion);
    m_RefPt.vWriteFile(file);
    WriteLabel(file, L"Points num:", L"点的数目:", L"點的數目:");
    WriteValue(file, L"%d", static_cast<int>(GetSize()));
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        GetAt(i)->vWriteFile(file);
        // The blank line after each record is what bReadFile consumes as the separator.
        WriteLine(file, CString());
    }
}

BOOL CGPSPointArray::bReadFile(CStdioFileCe& file) {
    kvmodel::TextReader in(file);
    const int version = in.Skip().Int();
    if (!in.ok() || version != kRecordVersion) return FALSE;
    // The reference point is read into a copy, so a failed read leaves m_RefPt untouched.
    CRefPt refPt(m_RefPt);
    if (!refPt.bReadFile(file)) return FALSE;
    const int count = in.Skip().Int();
    // A negative count is refused. A count of zero still succeeds and adopts the new reference
    // point.
    if (!in.ok() || count < 0) return FALSE;
    // The records join this group's list only; storing them in the job
    // database is for whoever places the group in the job's library.
    std::vector<std::unique_ptr<CPointArray>> points;
    for (int i = 0; i < count; ++i) {
        auto point = std::make_unique<CPointArray>();
        // A failure partway through frees the records read so far with the vector, and the list
        // stays unchanged.
        if (!point->bReadFile(file)) return FALSE;
        points.push_back(std::move(point));
        CString separator;
        file.ReadString(separator);
    }
    m_RefPt = refPt;
    // Records are appended to the existing points, not swapped in for them as Serialize does.
    for (auto& point : points) m_PointArray.Add(point.release());
    return TRUE;
}
