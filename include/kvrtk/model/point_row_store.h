// Where the data model's collections write their rows: the point groups and
// reference points, the point library (groups, removal, recycle bin) and the
// stake library all reach the job database through this one interface. The
// job database installs its implementation (kvInstallJobDbRowStore); a test
// installs its own. While none is installed every write is refused, so an
// in-memory collection never holds a change that the database did not take.
#pragma once
#include <functional>
#include <memory>

#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CPointArray;
class CRefPt;
class CGPSPointArray;
class CString;

// One bulk write of a store: the rows written while it runs go into one
// transaction, which commits at the end or not at all. A row the store
// refuses meanwhile takes the whole batch back (bStillOpen turns false).
class IPointRowBatch {
public:
    // Takes back what was not committed.
    virtual ~IPointRowBatch() = default;
    // Whether the batch could begin (false: the store cannot be written now).
    [[nodiscard]] virtual bool bBegun() const = 0;
    // False once a refused row has taken the batch back.
    [[nodiscard]] virtual bool bStillOpen() const = 0;
    // Runs `body` and commits when it gives true. False when the body gave
    // false, the store failed inside it, or the commit failed: then nothing
    // of the batch is kept. Any other exception passes, the batch taken back.
    [[nodiscard]] virtual bool bRunAndCommit(const std::function<bool()>& body) = 0;
};

class IPointRowStore {
public:
    virtual ~IPointRowStore() = default;
    // Inserts `point` as a row of group `groupIndex` (base number index + 1)
    // and stores the new row number in it.
    [[nodiscard]] virtual bool bAddPoint(int groupIndex, CPointArray& point) = 0;
    // Replaces the row of `oldPoint` in group `groupIndex` with `newPoint`,
    // storing the new row number in `newPoint`.
    [[nodiscard]] virtual bool bReplacePoint(int groupIndex, CPointArray& newPoint, CPointArray& oldPoint) = 0;
    // Updates station grid, shift and reference type of group `groupIndex`.
    [[nodiscard]] virtual bool bUpdateShift(int groupIndex, const CRefPt& refPt) = 0;

    // The point library. A store that keeps only the rows above refuses the
    // rest: writes give false, counts and numbers 0. The job database's
    // queries throw CppSQLite3Exception when the database fails.
    //
    // Moves the row of `point` in group `groupIndex` to the recycle bin;
    // `rowsInGroup` is the group's record count (one row each), or -1 when
    // the caller does not know it.
    [[nodiscard]] virtual bool bRemovePoint(int groupIndex, CPointArray& point, int rowsInGroup);
    virtual bool bPointNameExists(const CString& name);
    // The base rows (point groups) stored, and a new one for group `groupIndex`.
    virtual int nGroupCount();
    [[nodiscard]] virtual bool bAddGroup(int groupIndex, CGPSPointArray& group);
    virtual int nRecycledCount();
    // The newest recycle row's number (0 when the bin is empty).
    virtual int nNewestRecycleIndex();
    // The base number that recycle row `recycleIndex` came from.
    virtual int nRecycledBaseNumber(int recycleIndex);
    [[nodiscard]] virtual bool bDeleteRecycled(int recycleIndex);
    // Moves recycle row `recycleIndex` back into the group of `baseNumber`
    // as `point`, storing the new row number in it.
    [[nodiscard]] virtual bool bRestoreRecycled(int recycleIndex, int baseNumber, CPointArray& point);
    [[nodiscard]] virtual bool bClearRecycled();

    // The stake library; `stakeCount` is its point count.
    [[nodiscard]] virtual bool bAddStakePoint(CPointArray& point, int stakeCount);
    [[nodiscard]] virtual bool bReplaceStakePoint(CPointArray& newPoint, CPointArray& oldPoint, int stakeCount);
    [[nodiscard]] virtual bool bRemoveStakePoint(const CString& name);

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

    // A bulk write (the job database: one transaction around all its rows).
    // A store without transactions writes each row as it comes: its batch
    // is always begun and open.
    virtual std::unique_ptr<IPointRowBatch> BeginBatch();
};

// Installs the store (null: none); returns the one it replaces.
IPointRowStore* kvSetPointRowStore(IPointRowStore* store);
IPointRowStore* kvGetPointRowStore();

KVRTK_API_END
