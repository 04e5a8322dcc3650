// Geometry and COGO: computations, line elements with stations and offsets,
// the line library and its files.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <string>
#include <unordered_set>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

#if __has_include("kvrtk/geometry/cogo.h")
#include "kvrtk/geometry/cogo.h"
#endif

class CSentence;
class CRectRange;
class CDC;
class CStakeLineOption;

// ---- line elements ----------------------------------------------------------

// Azimuth (radians, clockwise from grid north), length along the slope
// (metres) and elevation (slope angle, radians) of an angle-length line.
struct AngLenPar {
    double dAzimuth = 0.0;
    double dLength = 0.0;
    double dElevation = 0.0;
};

// One straight survey line: a start point and either an end point (type 1) or
// an azimuth, length and elevation (type 2), with a start station and a
// station interval. Stations grow along the line from the start station; a
// positive offset lies to the right of the line direction.
class CLineArray : public CObject {
    DECLARE_SERIAL(CLineArray)
public:
    // Attribute byte: bits 0-1 the line type, then the display flags.
    enum : unsigned char {
        kTypeMask = 0x03,
        kShowPileSym = 0x10,
        kShowPileName = 0x20,
        kShowLineName = 0x40,
        kShowLine = 0x80,
        kDefaultAttr = 0xD0,
    };
    enum : unsigned char { kNoGeometry = 0, kTwoPoint = 1, kAngleLength = 2 };

    CLineArray();
    CLineArray(const CLineArray& other);
    CLineArray& operator=(const CLineArray& other);
    ~CLineArray() override;

    // Type and state.
    unsigned char uGetLineType() const { return static_cast<unsigned char>(m_uAttr & kTypeMask); }
    // Sets bits 0-1 to t & 3 and keeps the other bits (no record is created or deleted).
    void vSetLineTypeVar(unsigned char t);
    // Drops the end point and angle-length records; type 1 gets an empty end
    // point, type 2 a zeroed angle-length record, anything else type 0.
    void vSetLineType(unsigned char t);
    // Empties name and code, resets attribute byte, stations and records; the
    // start point stays.
    void vEmpty();

    void vSetShowPileSym(int on);
    int bGetShowPileSym() const { return (m_uAttr & kShowPileSym) ? 1 : 0; }
    void vSetShowPileName(int on);
    int bGetShowPileName() const { return (m_uAttr & kShowPileName) ? 1 : 0; }
    void vSetShowLineName(int on);
    int bGetShowLineName() const { return (m_uAttr & kShowLineName) ? 1 : 0; }
    void vSetShowLine(int on);
    int bGetShowLine() const { return (m_uAttr & kShowLine) ? 1 : 0; }

    // End point and angle-length records (null when the type has none).
    CPointArray* pGetEndPt() const { return m_pEndPt.get(); }
    AngLenPar* pGetAngLenPar() const { return m_pAngLen.get(); }

    // Geometry. Every double* output may be null and is then not written.
    int bGetStartPt(XYH& p) const;
    int bGetStartPt(double& x, double& y, double& h) const;
    // Type 1: the end point; type 2: start + (D·cos a, D·sin a, D·tan e);
    // otherwise FALSE with the outputs untouched.
    int bGetEndPt(XYH& p) const;
    int bGetEndPt(double& x, double& y, double& h) const;
    // Horizontal length, azimuth and slope angle; FALSE without a direction.
    int bGetDisAndAngle(double* length, double* azimuth, double* slope) const;
    // Start station + horizontal length (the start station for a line without geometry).
    double dGetEndStation() const;
    // TRUE for stations from the start - 0.005 to the end + 0.005.
    int InRange(double station) const;
    // Horizontal distance from p to the start point.
    double d2StartDis(XYH p) const;
    // The point of the infinite line with the given x (or y); FALSE when the
    // line runs parallel to the asked axis within 0.005 or has no end.
    int bGetY(double x, double& y) const;
    int bGetX(double y, double& x) const;
    // Point at a station and offset (no range check).
    int ZS(double station, double offset, double* x, double* y, double* h) const;
    int ZS(double station, double offset, double dh, double* x, double* y, double* h) const;
    // Point from the station point along direction angle + azimuth. A length of
    // 9999.99 asks for the projection of the point given in (*x, *y) instead.
    int ZSAngLen(double station, double angle, double length, double* x, double* y, double* h) const;
    // Station, offset and height difference of a point; all outputs are written
    // whenever the line has a direction, and the result says whether the
    // station lies on the line (start station to end station, no tolerance).
    int FS(double x, double y, double h, double* station, double* offset, double* dh) const;

    // Foot of the perpendicular from p on the line through a and b (not
    // clamped); FALSE with foot = b when a and b coincide within 0.005.
    static int bPt2Line(XYH a, XYH b, XYH p, XYH& foot);
    static int bPt2Line(XYH p, const CLineArray* line, XYH& foot);
    // Point at a distance from the start point along the line and an offset.
    static int bPt2LineNO(const CLineArray* line, XYH& out, double distance, double offset, double dh);
    // TRUE when p lies exactly on the segment (within its bounding box, inclusive).
    static int bPointInLine(XYH p, const CLineArray* line);
    // Distance from p to the segment; foot is the perpendicular foot.
    static double ptToSegment(XYH p, const CLineArray* line, XYH& foot);

    // Widens the range by the start and end points of a shown line; FALSE for a hidden line.
    int bGetDrawRect(CRectRange* range) const;
    int bGetDrawRect(CRectRange* range, int& first) const;

    // Persistence.
    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file) const;
    int bReadFile(CStdioFileCe& file);
    // One "@" sentence line: 15 fields for type 1, 13 for type 2; nothing for other types.
    int bWriteSentenceFile(CStdioFileCe& file) const;
    // FALSE for a type other than 1 or 2, or a number field that is not a number.
    int bReadSentence(CSentence& sentence);

    CString m_strName;
    CString m_strCode;
    CPointArray m_StartPt;
    double m_dStartStation = 0.0;
    double m_dInterval = 0.0;
    unsigned char m_uAttr = kDefaultAttr;

public:
    // ---- drawing
    // The line in a map window, with the DC's pen and text colour: nothing
    // unless shown; the segment, the name at (-14, +20) pixels from the
    // start, the station marks (ellipses of +-2 pixels) and station labels
    // (3 pixels right of and below the mark) as the show flags say. flag is
    // not read. Marks closer than one pixel apart are left out (a solid run).
    void Draw(CDC* dc, CRectRange* range, RECT* rect, int flag) const;
    // The segment always, the station marks when withSymbols is non-zero.
    void Draw(CRectRange* range, CDC* dc, RECT* rect, int flag, int withSymbols) const;
    // The segment with a filled black arrowhead at the end and, when the
    // option asks, the names of its points (line stakeout).
    void vDraw(CRectRange* range, CDC* dc, RECT* rect, CStakeLineOption* option) const;
    // The part of the line between two stations (offset 0).
    void vDraw2Station(double station1, double station2, CDC* dc, CRectRange* range, RECT* rect, int flag) const;
    // A dashed red line from the line point at the station to (x, y), when both are in range.
    void vDrawAngLen(CDC* dc, CRectRange* range, RECT* rect, double station, double x, double y) const;
    // A dashed blue extension to a station before the start or beyond the end.
    void DrawExtendLine(CDC* dc, CRectRange* range, RECT* rect, double station, int flag) const;

    // ---- DXF
    // The line's name as a text of height 0.3 at the start point on the layer
    // "Map_Text", and one LINE from start to end on "Map" (X = grid east,
    // Y = grid north, Z = height); a line without an end gets its name only.
    // Each write result is and-ed into ok.
    void vExportDxfFile(int& ok, CDxfFileWrite& dxf) const;

private:
    // Start and end as the foot and segment computations take them (type 2:
    // start + the stored length turned by azimuth and elevation).
    static bool bSegmentEnds(const CLineArray* line, XYH& a, XYH& b);
    friend class CLineIndex;  // boxes the segments for the line library's search

    std::unique_ptr<CPointArray> m_pEndPt;
    std::unique_ptr<AngLenPar> m_pAngLen;
};

// Station label: "1+234.500" for 1234.5 (thousands after adding 0.005, the
// remainder from the unrounded station).
CString strStationText(double station);
// Angle text d.mmsssssss: degrees, two digits of minutes, seven digits of
// seconds × 100000, with a leading "-" for a negative angle.
CString strAngleToDMS(double radians);
// Angle in radians from a text: "?" or empty, the decimal d.mmss form, or the
// form with "°", "'" and seconds; W, w, S or s after the last part negates.
double dAngleFromText(const CString& text);

// ---- line library -----------------------------------------------------------

// The job's lines in insertion order, with unique names (compared without case).
class CLineIndex;

class CLines : public CObject {
    DECLARE_SERIAL(CLines)
public:
    CLines();
    ~CLines() override;
    CLines(const CLines&) = delete;
    CLines& operator=(const CLines&) = delete;

    void Empty();
    // Appends a copy; FALSE for null or a name already present.
    int bAddOneLine(const CLineArray* line);
    int bExistLine(CString name) const;
    CLineArray* pGetLine(CString name) const;
    INT_PTR GetSize() const { return m_Lines.GetSize(); }
    CLineArray* GetAt(INT_PTR i) const { return static_cast<CLineArray*>(m_Lines.GetAt(i)); }
    // Deletes the line at i; FALSE when i is out of range.
    BOOL bRemoveAt(INT_PTR i);
    // "Line0001" for an empty library, else the first free name after the last line's.
    CString strGetNextLineName(int step) const;
    // Index of the shown line nearest to p, or -1; distance and foot are set
    // when found. Of lines at the same distance the first wins, and the first
    // line within 1e-20 ends the search. Looks only at the lines about p
    // through a grid of the lines' boxes, built on the first search after an
    // edit of the library or a change of the coordinate system or base shift.
    int nDistance(XYH p, double& distance, XYH& foot) const;
    // The same answer by measuring every line.
    int nDistanceScan(XYH p, double& distance, XYH& foot) const;
    // Drops the search grid; call after moving a line in place (through
    // GetAt or pGetLine) or after editing the installed system's parameters.
    void vInvalidateIndex() const;

    // Show flags: OR over all lines; the setters set the flag on every line.
    int bGetShowLine() const;
    int bGetShowPileSym() const;
    int bGetShowPileName() const;
    int bGetShowLineName() const;
    void vSetShowLine(int on);
    void vSetShowPileSym(int on);
    void vSetShowPileName(int on);
    void vSetShowLineName(int on);
    // FALSE when no line is shown; otherwise every line widens the range.
    int bGetDrawRect(CRectRange* range, int& first) const;

    void Serialize(CArchive& ar) override;
    // Loading of the old archive form (count and lines, no version word).
    void Serialize_Convert(CArchive& ar);
    void vWriteFile(CStdioFileCe& file) const;
    int bReadFile(CStdioFileCe& file);
    int bExportLineFile(CString path) const;
    int bImportLine(CString path);

    int m_nVersion = 1;

public:
    // ---- drawing
    // Every line with CLineArray::Draw.
    void Draw(CDC* dc, CRectRange* range, RECT* rect, int flag) const;
    // The same, the line at index selected with a solid red pen and red text.
    void Draw(int selected, CDC* dc, CRectRange* range, RECT* rect, int flag) const;
    // Index of the first shown line whose segment passes near the tapped pixel, or -1.
    int nGetLine(CRectRange* range, RECT* rect, CPoint tap) const;

    // ---- DXF
    // Every line's vExportDxfFile, in library order.
    void vExportDxfFile(int& ok, CDxfFileWrite& dxf) const;

private:
    // Appends a copy without the name check (bulk readers keep their own name set).
    void vAppendCopy(const CLineArray& line);
    // Upper-cased names of the lines, for the bulk readers.
    void vCollectNames(std::unordered_set<std::wstring>& names) const;

    CMyObArray m_Lines;
    mutable std::unique_ptr<CLineIndex> m_pIndex;  // built on demand by nDistance
};

// A line read from a quake-line file with the named points listed in it.
class CQuakLine : public CLineArray {
    DECLARE_SERIAL(CQuakLine)
public:
    CQuakLine();
    ~CQuakLine() override;
    // FALSE when the file cannot be opened, is empty or its first line is not
    // a line sentence of type 1 or 2; point lines that are malformed are skipped.
    int bImport(CString path);

    CArray<XYHPT, const XYHPT&> m_PtArray;
};

// Next name after a name: PT9 → PT10, AZ → BA, A1 with -2 → A99; steps of 6
// or more add to the trailing number (PT0010 + 10 → PT20).
CString strIncName(const CString& name, int step);

// TRUE when the pixel (x, y) lies near the polyline: for some segment the sum
// of the distances to its ends exceeds its length by less than 3 pixels.
int bPtNearPolyline(const POINT* points, int count, int x, int y);

#include "kvrtk/geometry/point_check.h"
#include "kvrtk/geometry/cogo.h"

KVRTK_API_END
