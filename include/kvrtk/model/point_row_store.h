// Where the point groups and reference points write their single rows. The
// job database layer installs its implementation; while none is installed
// every write is refused, so an in-memory collection never holds a change
// that the database did not take.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CPointArray;
class CRefPt;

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
};

// Installs the store (null: none); returns the one it replaces.
IPointRowStore* kvSetPointRowStore(IPointRowStore* store);
IPointRowStore* kvGetPointRowStore();

KVRTK_API_END
