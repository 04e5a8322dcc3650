// CGPSPoints: the job's point library. An ordered list of point groups, one
// per reference-station set-up (group 0 takes the points added without a
// reference point), the map display switches and the recycle bin of removed
// points. Look-ups by name compare upper-cased names, skip hidden points and
// return the first match in group order, then list order. Every change is
// written to the job database first; when the database refuses, memory stays
// as it was.
//
// Look-ups by name are answered from an index of upper-cased names kept in
// step with every change the library makes, so that adding, replacing,
// finding and removing one point cost O(1) on average instead of a walk over
// the whole job. The group of a reference station is found the same way,
// from an index of the stations by position (CStationIndex). Code that
// changes the groups directly (the database import, the archive and text
// readers of other classes) calls vRebuildIndex() afterwards, and so does
// code that moves a group's station; the library also notices any change to
// the list of groups or to a group's list of records (the lists report every
// change to a counter the library watches), or a record that is no longer
// where the index left it, and then rebuilds its indexes by itself.
//
// A map frame and the whole extent read the points from arrays kept beside
// the records (shown switch and stored grid value per record, in library
// order), made again when a list changes or a record changes its position,
// coordinate form or show byte in place (model/point_draw_cache.h).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model/gps_point.h"
#include "kvrtk/model/gps_point_array.h"
#include "kvrtk/model/one_gps_point.h"
#include "kvrtk/model/point_array.h"
#include "kvrtk/model/ref_pt.h"
#include "kvrtk/model/station_index.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CStdioFileCe;
class IPointRowBatch;
class CRectRange;

namespace kvrtk {

class CPointDrawCache;

// Index of the point records of a library by name (upper-cased). Each name
// has a chain of entries, one per record of that name (shown and hidden), in
// library order. Entries carry the record pointer, the hash of its name and a
// hint of its list position; a record never moves up in its group (only
// removals before it move it down), so a stale hint is corrected by a short
// walk toward the front.
//
// Layout: one flat open-addressing table (linear probing) of 32-bit entry
// numbers, one slot per distinct name holding the first entry of its chain,
// and one array of entries linked in both directions (the first entry's
// `prev` is the chain's last). No copy of a name is kept: the name of a chain
// is the name of its first record, compared on the record itself.
class CPointNameIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Entry {
        CPointArray* point = nullptr;
        std::uint64_t hash = 0;  // of the record's name when it was indexed
        std::int32_t group = 0;
        std::int32_t pos = 0;  // position hint inside the group
        std::uint32_t next = kNone;  // next entry of the chain (library order)
        std::uint32_t prev = kNone;  // previous entry; the first entry's is the last
    };

    CPointNameIndex();
    void vClear();
    // Indexes every record of `groups` and watches the list of groups and
    // each group's list of records.
    void vBuild(CMyObArray& groups);
    // TRUE when neither `groups` nor a record list of one of its groups has
    // changed since the index was last brought up to date: one comparison of
    // the watched change counter, whatever the number of groups.
    bool bSameShape(const CMyObArray& groups) const;
    // First entry of the chain of `name` (kNone when there is none). `stale`
    // turns true when a chain met on the way has a first record renamed since
    // it was indexed, which may be the chain sought.
    std::uint32_t uFind(const CString& name, bool& stale) const;
    Entry& At(std::uint32_t entry) { return m_entries[entry]; }
    // A record appended at `pos` of group `group`.
    void vAdd(int group, CPointArray* point, INT_PTR pos);
    // A record removed from its group; its entry goes.
    void vRemove(const CPointArray* point);
    // The library has changed the groups itself and brought the index along.
    void vSynced() { m_seen = *m_changes; }
    // A group appended by the library: watched from now on.
    void vAddGroup(CGPSPointArray* group);
    // The record's live position (correcting the hint), or -1 when the record
    // is no longer in its group.
    static INT_PTR nLocate(const CMyObArray& groups, Entry& entry);
    // The change counter of the watched lists (it only grows).
    std::uint64_t uListChanges() const { return *m_changes; }
    size_t uNames() const { return m_used; }

private:
    // The slot of the chain whose first record has `name` (hash `hash`), or
    // the empty slot where that chain would go.
    size_t uSlot(const CString& name, std::uint64_t hash, bool& stale) const;
    std::uint32_t uNewEntry(const Entry& entry);
    void vGrow(size_t names);
    void vEraseSlot(size_t slot);

    // Pairs (first entry of a chain or kNone, low 32 bits of the chain's
    // hash), a power of two of them: a probe compares hashes in this array
    // and reads an entry only when they agree.
    std::vector<std::uint32_t> m_slots;
    std::vector<Entry> m_entries;
    std::uint32_t m_free = kNone;  // removed entries, linked through `next`
    size_t m_used = 0;             // slots in use (distinct names)
    std::shared_ptr<std::uint64_t> m_changes;  // advanced by every watched list
    std::uint64_t m_seen = 0;                  // its value when the index was last up to date
    INT_PTR m_groups = -1;                     // the group count then; -1 before the first build
};

}  // namespace kvrtk

class CDC;
class CPointListCtrl;
class CGridListCtrl;

class CGPSPoints : public CObject {
    DECLARE_SERIAL(CGPSPoints)
public:
    // Show flags (map display switches).
    enum : BYTE {
        kShowPtCode = 0x01,
        kShowPtName = 0x02,
        kShowPTSym = 0x04,
        kShowGPSPT = 0x40,
        kShowPoint = 0x80,
        kDefaultShow = 198,
    };

    CGPSPoints();
    ~CGPSPoints() override;
    CGPSPoints(const CGPSPoints&) = delete;
    CGPSPoints& operator=(const CGPSPoints&) = delete;

    // Deletes all groups and starts again with an empty group 0 (registered
    // in the database when it has no base row yet); show flags to 198.
    void vInit();

    // ---- adding
    // Adds a copy of `point` to the group of `refPt`'s station (group 0 for
    // null), creating the group with a "Base:" point when there is none. The
    // caller's reference point receives the group's stored one. Unless
    // `always`, a same-named point of that group is replaced. FALSE only when
    // the database refuses a new group.
    BOOL bAddOnePt(const CPointArray& point, CRefPt* refPt, BOOL always);
    // Adds every point of `group` with its reference point; FALSE for null.
    BOOL bAddPoints(CGPSPointArray* group);
    // Adds a copy of `point` for a reference station that the receiver names
    // (the station identifier of its corrections) without telling where it
    // is: `refPt` has no station position (within 1 m of the Earth's centre)
    // and a station identifier. The point goes to the first group whose
    // station likewise has no position and carries the same identifier and
    // antenna; otherwise a new group is made for the station, without the
    // "Base:" point that bAddOnePt puts first (there is no station position
    // to give it). Then as bAddOnePt: the caller's reference point receives
    // the group's stored one and its shift stays installed; unless `always`,
    // a same-named point of that group is replaced. FALSE when `refPt` does
    // not describe such a station, or the database refuses the new group.
    BOOL bAddOnePtByStationId(const CPointArray& point, CRefPt& refPt, BOOL always);

    // ---- look-ups
    CPointArray* pGetPoint(const CString& name, const CString& code);
    // The point at count n over all records (hidden ones count), when it is
    // shown; null for n outside 0 .. GetSize(FALSE) - 1 or a hidden point.
    CPointArray* pGetPoint(int n);
    BOOL bGetIndex(int& group, const CString& name, const CString& code);
    BOOL bGetPoint(const CString& name, CPointArray& out);
    BOOL bGetPoint(const CString& name, CPointArray** point, CRefPt** refPt);
    BOOL bGetPoint(int group, int index, CPointArray& out);
    BOOL bGetPoint_New(int group, int index, CPointArray& out);
    BOOL bXYHGet(XYH& xyh, const CString& name, const CString& code);
    BOOL bBLHGet(BLH& blh, const CString& name, const CString& code);
    BOOL bBLH84Get(BLH& blh, const CString& name, const CString& code);
    BOOL bXYZ84Get(XYZ& xyz, const CString& name, const CString& code);
    BOOL bGetError(XYH& error, const CString& name);
    BOOL bGetTime(PointTime& time, const CString& name);
    int nPointArray(const CString& name);
    BOOL bExistPoint(const CString& name);
    BOOL bExistPoint(const CString& name, BYTE type);
    int GetSize(BOOL withGroups) const;
    CString strGetEndPtName() const;
    CString strGetEndPtCode(const CString& name);
    BOOL bGetOneGPSPoint(COneGPSPoint& handle, const CString& name);
    BOOL bHasStakePt() const;
    BOOL bHasMeaPt() const;
    BOOL bHasPowerPt() const;

    // ---- other operations
    // Name of the neighbour of `name` (next or previous), across groups.
    BOOL bGetNearPt(const CString& name, CString& nearName, BOOL next);
    // Moves the first shown point of that name (and code, when not empty) to
    // the recycle bin.
    BOOL bRemoveOnePoint(const CString& name, const CString& code);
    BOOL bReplaceRefPt(CRefPt* refPt, const CString& name);
    void vRefreshRefPt(CRefPt* refPt);
    // Inverse between two points: azimuth (radians from grid north), horizontal
    // distance, absolute height difference, slope distance, dx and dy. Null
    // outputs are skipped.
    BOOL bCogoInvCom(const CString& from, const CString& to, double* azimuth, double* horizontal,
                     double* height, double* slope, double* dx, double* dy);

    // ---- recycle bin
    // Puts the recycled point back at the end of the group it came from.
    BOOL bRestoreRecycledPt(int recycleIndex);
    // Deletes one recycled point, or all of them, for good.
    BOOL bDeleteRecycledPt(int recycleIndex);
    BOOL bClearRecycle();
    // Takes a recycled point read from the database (ownership passes; an
    // entry under the same index is replaced).
    void vAddRecycled(int recycleIndex, CPointArray* point);
    const CPointArray* pGetRecycled(int recycleIndex) const;
    const std::map<int, std::unique_ptr<CPointArray>>& GetRecycleBin() const { return m_Recycle; }

    // ---- map support
    BOOL bGetDrawRect(CRectRange* range, int& first);
    BOOL bGetContDrawRect(int& first, CRectRange* range);

    // ---- show flags
    void vSetShowPtCode(BOOL on) { vSetShowBit(kShowPtCode, on); }
    void vSetShowPtName(BOOL on) { vSetShowBit(kShowPtName, on); }
    void vSetShowPTSym(BOOL on) { vSetShowBit(kShowPTSym, on); }
    void vSetShowGPSPT(BOOL on) { vSetShowBit(kShowGPSPT, on); }
    void vSetShowPoint(BOOL on) { vSetShowBit(kShowPoint, on); }
    BOOL bShowPtCode() const { return bShowBit(kShowPtCode); }
    BOOL bShowPtName() const { return bShowBit(kShowPtName); }
    BOOL bShowPTSym() const { return bShowBit(kShowPTSym); }
    BOOL bShowGPSPT() const { return bShowBit(kShowGPSPT); }
    BOOL bShowPoint() const { return bShowBit(kShowPoint); }
    BYTE uGetShowFlags() const { return m_uShow; }

    // ---- persistence
    void Serialize(CArchive& ar) override;
    void Serialize_Convert(CArchive& ar);
    void vWriteFile(CStdioFileCe& file) const;
    // Reads the text form and adds its points (bReadGroups, then bAddGroups):
    // all of them, or none when the text or the database fails.
    BOOL bReadFile(CStdioFileCe& file);
    // The text form read into groups of its own; neither the library nor the
    // job database changes. FALSE when the text cannot be read.
    static BOOL bReadGroups(CStdioFileCe& file, std::vector<std::unique_ptr<CGPSPointArray>>& groups);
    // Adds the points of the groups, each with its group's reference point,
    // in one database transaction (joining a bulk one that is open). `first`,
    // when given, runs first inside the same transaction (rows that belong
    // to the same change). When `first` or a row fails, the transaction is
    // rolled back and every point taken back out of memory: FALSE, and the
    // library is as it was.
    BOOL bAddGroups(const std::vector<std::unique_ptr<CGPSPointArray>>& groups,
                    const std::function<bool()>& first = {});

    // ---- single rows of the job database
    bool Db_RemoveOnePoint(int groupIndex, CPointArray* point);
    bool Db_bExistPoint(const CString& name);
    int Db_GetBaseCount();
    bool Db_AddOneBasePt(int index, CGPSPointArray* group);
    int Db_GetRecycleIndex();
    int Db_GetRecyclePt_Count();
    int Db_GetPtsRecycle_BaseNum(int recycleIndex);
    bool Db_RecyclePt_Delete(int recycleIndex);
    bool Db_RecyclePt_To_GpsAry(int recycleIndex, int baseNumber, CPointArray* point);
    bool Db_RecyclePt_Clear();

    // ---- groups
    INT_PTR GetGroupCount() const { return m_GPSPtArray.GetSize(); }
    CGPSPointArray* GetGroup(INT_PTR index) const;
    // Brings the name index up to the groups after a direct change to them.
    void vRebuildIndex();

    CMyObArray m_GPSPtArray;  // owned CGPSPointArray groups
    int m_nVersion = 1;

public:
    // ---- drawing
    // The shown points inside the range (only while points are shown): a
    // marker ellipse in the box (px - 1, py - 1)-(px + 1, py + 1) with the
    // DC's pen and brush; with symbols on, the point type's bitmap (resource
    // kPointSymbolResource + type; a point whose bitmap is missing gets
    // nothing more); names at (px - 6, py + 8) and codes (other than "?" or
    // empty) at (px - 6, py + 24) as opaque text. rect is not read.
    void Draw(CDC* dc, CRectRange* range, RECT* rect);
    // The continuous-point track (type 17): lines between consecutive points
    // in range, broken by points outside it, and a marker of +-2 pixels on
    // each; last gets the grid value of the last point drawn. Returns the count drawn.
    int nDrawContPT(CDC* dc, CRectRange* range, RECT* rect, XYH& last);
    enum { kPointSymbolResource = 193 };
    // Rebuilds a point list: the five columns of the form (0 WGS-84
    // geodetic, 1 local geodetic, 2 grid, 3 WGS-84 Earth-centred; other
    // values as 3), east before north when swap is set (form 2), and with
    // headings one heading row before each group. A point whose group
    // cannot give it in the form (hidden points too) gets no row.
    void vUpdatePointListCtrl(CPointListCtrl* list, int form, BOOL swap, BOOL headings);
    void vUpdateListCtrl(CGridListCtrl* list, int form, BOOL swap, BOOL headings);

    // ---- point-list exports
    // Point lists in (see kvrtk/exchange/point_lists.h for the line formats).
    // Every line of a file becomes one point added without a reference point
    // (grid and WGS-84 lists always appended, power-line points replacing a
    // same-named point of group 0); a blank line is a point with an empty name
    // at 0, 0, 0 like any other. A file is read in one database transaction:
    // FALSE when it cannot be opened, or when the database refuses a point, in
    // which case the library and its tables are left as they were before the
    // file. toWgs84 stores grid lines as WGS-84 positions through the current
    // coordinate system.
    BOOL bGetPtFromFile(const CString& path, int format, BOOL toWgs84);
    BOOL bGetPtFromStr(const CString& line, int format, BOOL toWgs84);
    BOOL bGet84PtFromFile(const CString& path, int format);
    BOOL bGet84PtFromStr(const CString& line, int format);
    BOOL bGetPowerPtFromFile(const CString& path);
    // Adds points that a reader has taken whole from a file, in order and
    // each as the list readers add a line's point (group 0; unless `always`,
    // a same-named point of the group is replaced), in one database
    // transaction: FALSE when the database refuses one, with the library and
    // its tables as they were before.
    BOOL bAddListPoints(const std::vector<CPointArray>& points, BOOL always);
private:
    using PointFromLine = std::function<CPointArray(const CString&)>;
    // Reads the file line by line in one transaction; see the readers above.
    BOOL bReadPointFile(const CString& path, const PointFromLine& make, BOOL always);
    // Adds the points that `next` hands out (false: no more) in one bulk
    // transaction, taking them back out of memory when the database refuses one.
    using PointSource = std::function<bool(CPointArray&)>;
    BOOL bAddInOneTransaction(const PointSource& next, BOOL always);
public:

    // Point lists out. Shown points are visited group by group in list
    // order (hidden ones are left out); a point whose requested coordinate
    // form cannot be produced is skipped unless a report says otherwise. Every file replaces its target only
    // once it is complete; a file that cannot be written leaves the old one.
    // Geodetic or Earth-centred list of coordinate kind 0 (WGS-84 geodetic),
    // 1 (local geodetic), 2 (grid) or 3 (WGS-84 Earth-centred).
    void vExportPtFile(const CString& path, int kind, const CString& systemName);
    // Grid list in layout 0-15 (13, the raw file, and unknown layouts write nothing).
    void vExportLocalPTFile(const CString& path, int layout);
    // WGS-84 list of the measured points, fields joined by "," or ",\t".
    void vExport84PtFile(const CString& path, BOOL tab);
    // Measured-point report (current form, or the older tabbed one). TRUE
    // when a point was written; with none, no file is written.
    BOOL bExportMeaPtFile(const CString& path, bool tabbed);
    // Stake-result report of the staked points; as above.
    BOOL bExportStakeFile(const CString& path);
    // Sounding list lines of the shown points into an open file (the job
    // document writes the header); TRUE when a point was written.
    BOOL bExportHydroFile(CStdioFileCe& file);
    // Power-line list of the points coded "POWER" or "DAOHENG".
    void vExportPowerFile(const CString& path);
    // Point records of the raw observation file into an open file.
    void vExportRAWFile(CStdioFileCe& file);

    // ---- DXF and KML
    // For every record with a grid position, in library order: its name as a
    // text of height 0.3 on the layer "Map_Text" and a POINT on "Map", at
    // X = grid east, Y = grid north, Z = height. Each write result is and-ed
    // into ok.
    void vExportDxfFile(int& ok, CDxfFileWrite& dxf);

private:
    struct Hit {
        int group = -1;
        INT_PTR pos = -1;
        CPointArray* point = nullptr;
    };
    void vSetShowBit(BYTE bit, BOOL on) { m_uShow = on ? (m_uShow | bit) : (m_uShow & ~bit); }
    BOOL bShowBit(BYTE bit) const { return (m_uShow & bit) ? TRUE : FALSE; }

    kvrtk::CPointNameIndex& Index();
    // The per-point arrays of a map frame, brought up to date.
    kvrtk::CPointDrawCache& DrawCache();
    // First record of that name in library order that is shown (when
    // `shownOnly`), lies in group `group` (when >= 0) and carries `code`
    // (when not empty).
    Hit FindFirst(const CString& name, const CString& code, bool shownOnly, int group = -1);
    // The group's add rule with its name search answered by the index.
    BOOL bAddToGroup(int group, const CPointArray& point, BOOL always);
    void vAppend(int group, std::unique_ptr<CPointArray> point);
    int nAppendGroup(std::unique_ptr<CGPSPointArray> group);
    void vDeleteGroups();

    std::map<int, std::unique_ptr<CPointArray>> m_Recycle;
    BYTE m_uShow = kDefaultShow;
    kvrtk::CPointNameIndex m_Index;
    kvrtk::CStationIndex m_Stations;
    // What a map frame reads of each point, made on the first frame.
    std::unique_ptr<kvrtk::CPointDrawCache> m_pDrawCache;

    // Undo log of a text read: what to take back when a later group fails.
    struct Undo {
        enum Kind { kAppend, kReplace, kNewGroup } kind;
        int group = -1;
        CPointArray* point = nullptr;      // the appended or replaced record
        std::unique_ptr<CPointArray> old;  // a replaced record's content before
    };
    void vUndo(std::vector<Undo>& log);
    std::vector<Undo>* m_pUndo = nullptr;
    // Runs `add` in one bulk write of the row store with the undo log on,
    // and commits when it gives true. When `add` gives false, the store
    // fails or anything throws, the batch is taken back and so is every
    // change `add` made in memory: FALSE (or the exception), and the library
    // is as it was. `add` asks the batch whether it is still open after each
    // row: a refused row has taken the batch back already.
    BOOL bAddUndoable(const std::function<bool(const IPointRowBatch& batch)>& add);
};

KVRTK_API_END
