// CGPSPointArray: the points surveyed against one reference station, in
// insertion order, with that station's reference point. Every coordinate it
// hands out is produced with the station's base shift in force and the
// previous shift restored afterwards.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model/gps_point.h"
#include "kvrtk/model/point_array.h"
#include "kvrtk/model/ref_pt.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CStdioFileCe;

class CGPSPointArray : public CObject {
    DECLARE_SERIAL(CGPSPointArray)
public:
    CGPSPointArray();
    explicit CGPSPointArray(const CRefPt& refPt);
    explicit CGPSPointArray(const CRefPt* refPt);
    ~CGPSPointArray() override;
    CGPSPointArray(const CGPSPointArray&) = delete;
    CGPSPointArray& operator=(const CGPSPointArray&) = delete;

    // Members in list order (hidden points included); null out of range.
    INT_PTR GetSize() const { return m_PointArray.GetSize(); }
    CPointArray* GetAt(INT_PTR index) const;

    // Look-ups over shown points; names compare upper-cased, codes exactly
    // (an empty code matches any).
    CPointArray* pGetPoint(const CString& name, const CString& code = CString()) const;
    BOOL bGetFirstName(CString& name) const;
    BOOL bGetLastName(CString& name) const;
    // Name of the neighbour (next or previous in the list) of the first shown
    // point called `name`.
    BOOL bGetNearPt(const CString& name, CString& nearName, BOOL next) const;

    // Coordinates of one point with this station's shift in force.
    BOOL bXYHGet(const CPointArray* point, XYH& xyh);
    BOOL bXYHGet(XYH& xyh, const CString& name);
    BOOL bXYHGet(XYH& xyh, int index);
    BOOL bBLHGet(const CPointArray* point, BLH& blh);
    BOOL bBLHGet(BLH& blh, const CString& name);
    BOOL bBLHGet(BLH& blh, int index);
    BOOL bBLH84Get(const CPointArray* point, BLH& blh);
    BOOL bBLH84Get(BLH& blh, const CString& name);
    BOOL bBLH84Get(BLH& blh, int index);
    BOOL bXYZ84Get(const CPointArray* point, XYZ& xyz);
    BOOL bXYZ84Get(XYZ& xyz, const CString& name);
    BOOL bXYZ84Get(XYZ& xyz, int index);
    // The position's own precision and time blocks.
    BOOL bGetError(XYH& error, const CString& name) const;
    BOOL bGetError(XYH& error, int index) const;
    BOOL bGetTime(PointTime& time, const CString& name) const;
    BOOL bGetTime(PointTime& time, int index) const;
    // Grid vector from the reference station to the point.
    BOOL bXYHGetBaseError(const CPointArray* point, XYH& vector);

    // Adds a copy of `point`, stored first in the job database as a row of
    // group `group`. Unless `always`, a point of the same name (shown or not)
    // is replaced instead and the result is FALSE.
    BOOL bAddOnePt(int group, const CPointArray& point, BOOL always);

    // Single-row writes of the point table (job database layer).
    bool DB_Gps_AddOnePt(int index, CPointArray* point);
    bool DB_Gps_ReplacePt(int index, CPointArray* newPoint, CPointArray* oldPoint);

    // Loading replaces the reference point and the list (former records are
    // deleted) only when the whole group was read; a short or malformed
    // archive throws CArchiveException and leaves the group as it was.
    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    // Reads the reference point and appends the records read. No row is
    // written: the point library stores the records when it places them in
    // its groups. FALSE (group unchanged) on a version other than 1, a bad
    // count or a record that cannot be read.
    BOOL bReadFile(CStdioFileCe& file);

    CMyObArray m_PointArray;  // owned CPointArray records
    CRefPt m_RefPt;

private:
    const CPointArray* pShownAt(int index) const;
    template <class T, class Convert>
    BOOL bWorker(const CPointArray* point, bool answeredAsStored, T& out, Convert convert);
};

KVRTK_API_END
