// CStakePoints: the job's design points to be staked out, in insertion order,
// mirrored into the stake table of the job database. Names are compared
// upper-cased: "abc" and "ABC" are the same stake point, and adding a point
// whose name is already there updates that record.
//
// Look-ups by name are answered from an index of upper-cased names that the
// library keeps in step with its own changes, so that adding, updating,
// finding and removing one point cost O(1) on average. Code that fills the
// list directly (the database import) calls vRebuildIndex() afterwards; a
// change in the list's size, or a record that is no longer where the index
// left it, also makes the library rebuild the index by itself; so does a list
// whose last record is not the one the index last saw.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>
#include <unordered_map>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/model/point_array.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CRectRange;

class CStakePoints : public CObject {
    DECLARE_SERIAL(CStakePoints)
public:
    CStakePoints();
    ~CStakePoints() override;
    CStakePoints(const CStakePoints&) = delete;
    CStakePoints& operator=(const CStakePoints&) = delete;

    // Removes and deletes every record.
    void vInit();
    int GetSize() const { return static_cast<int>(m_StakePtArray.GetSize()); }

    // First record of that name (null or -1 when none).
    CPointArray* pGetStakePt(const CString& name);
    CPointArray* pGetStakePt(int index);
    int nFindStakePtIndex(const CString& name);
    // Index of the point after / before the named one; -1 at the ends (no
    // wrapping) or when the name is not there.
    int nFindNextStakePtIndex(const CString& name);
    int nFindBeforeStakePtIndex(const CString& name);

    // Adds a copy, or updates the record of the same name (result FALSE). The
    // stake table is written first; when it refuses, the list is unchanged.
    BOOL bAddOneStakePt(CPointArray* point);
    // Writes the point to the stake table only (replacing rows of its name);
    // the list is not changed.
    BOOL bAddOneStakePt_New(CPointArray* point);
    // Removes and deletes the first record of that name from the list only;
    // its former index, or -1.
    int nRemoveOneStakePt(const CString& name);

    // Widens the range to take in every stake point; always TRUE.
    BOOL bGetDrawRect(CRectRange* range, int& first);

    void Serialize(CArchive& ar) override;
    void Serialize_Convert(CArchive& ar);  // the older form, loading only

    // Stake-table rows (the database layer does the SQL).
    bool DB_StPt_AddOnePt(CPointArray* point);
    bool DB_StPt_ReplacePt(CPointArray* newPoint, CPointArray* oldPoint);
    bool Db_RemoveOneStakePt(CPointArray* point);
    bool Db_RemoveOneStakePt_Name(const CString& name);
    int RunexecDML(const char* sql);

    void vRebuildIndex();

    CMyObArray m_StakePtArray;  // owned CPointArray records
    int m_nVersion = 1;

private:
    struct Entry {
        CPointArray* point;
        INT_PTR pos;  // position hint; records only move toward the front
    };
    // First entry whose live position satisfies `accept`; its position in *pos.
    template <class Accept>
    CPointArray* pFind(const CString& name, INT_PTR* pos, Accept accept);
    void vCheckIndex();
    void vLoad(CArchive& ar, bool withVersion);

    std::unordered_map<std::wstring, std::vector<Entry>> m_names;
    // Shape of the list when the index was last brought up to it.
    INT_PTR m_nIndexedSize = 0;
    const CObject* m_pIndexedLast = nullptr;
    void vSyncShape();
};

KVRTK_API_END
