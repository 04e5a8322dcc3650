// Where the data model's collections write their rows: the point groups and
// reference points, the point library (groups, removal, recycle bin) and the
// stake library all reach the job database through this one interface. The
// job database installs its implementation (kvInstallJobDbRowStore); a test
// installs its own. While none is installed every write is refused, so an
// in-memory collection never holds a change that the database did not take.
#pragma once
#include <functional>

#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CPointArray;
class CRefPt;
class CGPSPointArray;
class CString;

class IPointRowStore {
public:
    virtual ~IPointRowStore() = default;
    // Inserts `point` as a row of group `groupIndex` (base number index + 1)
    // and stores the new row number in it.
    virtual bool bAddPoint(int groupIndex, CPointArray& point) = 0;
    // Replaces the row of `oldPoint` in group `groupIndex` with `newPoint`,
    // storing the new row number in `newPoint`.
    virtual bool bReplacePoint(int groupIndex, CPointArray& newPoint, CPointArray& oldPoint) = 0;
    // Updates station grid, shift and reference type of group `groupIndex`.
    virtual bool bUpdateShift(int groupIndex, const CRefPt& refPt) = 0;

    // The point library. A store that keeps only the rows above refuses the
    // rest: writes give false, counts and numbers 0. The job database's
    // queries throw CppSQLite3Exception when the database fails.
    //
    // Moves the row of `point` in group `groupIndex` to the recycle bin;
    // `rowsInGroup` is the group's record count (one row each), or -1 when
    // the caller does not know it.
    virtual bool bRemovePoint(int groupIndex, CPointArray& point, int rowsInGroup);
    virtual bool bPointNameExists(const CString& name);
    // The base rows (point groups) stored, and a new one for group `groupIndex`.
    virtual int nGroupCount();
    virtual bool bAddGroup(int groupIndex, CGPSPointArray& group);
    virtual int nRecycledCount();
    // The newest recycle row's number (0 when the bin is empty).
    virtual int nNewestRecycleIndex();
    // The base number that recycle row `recycleIndex` came from.
    virtual int nRecycledBaseNumber(int recycleIndex);
    virtual bool bDeleteRecycled(int recycleIndex);
    // Moves recycle row `recycleIndex` back into the group of `baseNumber`
    // as `point`, storing the new row number in it.
    virtual bool bRestoreRecycled(int recycleIndex, int baseNumber, CPointArray& point);
    virtual bool bClearRecycled();

    // The stake library; `stakeCount` is its point count.
    virtual bool bAddStakePoint(CPointArray& point, int stakeCount);
    virtual bool bReplaceStakePoint(CPointArray& newPoint, CPointArray& oldPoint, int stakeCount);
    virtual bool bRemoveStakePoint(const CString& name);
    // Reading rows back without loading the library: the records of group
    // `baseNumber` (its base number, not its index) in stored order, or the
    // stake library's, each handed to `visit` (which returns false to stop
    // reading). Only the parts named in `parts` (PointRowPart) are read; the rest
    // of the record stays as a new record has it, so a reader that needs a
    // few columns of a large job reads only those. With `shownOnly` the
    // records without the show bit are passed over. False when the store
    // keeps no such rows (nothing is visited); the job database's reads throw
    // CppSQLite3Exception when the database fails.
    enum PointRowPart : unsigned {
        kRowName = 1,      // name
        kRowCode = 2,      // code
        kRowPosition = 4,  // coordinate form, triple and observation time: what the conversions use
        kRowShow = 8,      // the show bit (bShowPoint)
        kRowType = 16,     // point type byte
        kRowAll = ~0u,     // everything (as the library loads it)
    };
    virtual bool bReadGroupRows(int baseNumber, unsigned parts, bool shownOnly,
                                const std::function<bool(CPointArray&)>& visit);
    virtual bool bReadStakeRows(unsigned parts, const std::function<bool(CPointArray&)>& visit);

    // RAW SQL: runs the caller's own statement text as written, never text
    // from outside (-1: refused by a store that runs no SQL).
    virtual int nRunStatement(const char* sql);
};

// Installs the store (null: none); returns the one it replaces.
IPointRowStore* kvSetPointRowStore(IPointRowStore* store);
IPointRowStore* kvGetPointRowStore();

KVRTK_API_END
