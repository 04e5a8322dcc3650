// CDxfFileWrite: writes an ASCII DXF drawing in the AutoCAD R12 form
// (AC1009): sections, the tables of line types, layers, text styles and
// dimension styles, and LINE, POINT and TEXT entities. Every group is a code
// line and a value line ended by "\n".
//
// The drawing's X is what the caller passes as x (the survey exports pass
// grid east) and Y what it passes as y (grid north), in metres; a drawing
// given a plan unit (SetPlanUnit) writes X and Y in that unit and states it
// in its header. Z and text heights are written as given.
//
// Texts: the header names the code page ANSI_936 (GBK, the code page of the
// Chinese field controllers and CAD systems), and texts are written in it.
// A character that GBK lacks is written as its "\U+XXXX" escape, which
// AutoCAD turns back into the character. Line breaks and other control
// characters inside a text would end the value line and break the group
// structure; they are written as blanks. A caret, which DXF readers take as
// the start of a control character, is written as "^ " (the caret itself).
//
// The file is written atomically: the drawing goes to a temporary file in the
// target's folder, and Close renames it over the target. A drawing that was
// never closed, or whose writing failed, leaves no file behind and an
// existing file untouched.
//
// Usage:
//   CDxfFileWrite dxf;
//   bool ok = dxf.Create(L"/jobs/site.dxf", false);
//   ok = dxf.BeginSection(CDxfFileWrite::kSecEntities) && ok;
//   ok = dxf.Line(0, 0, 0, 10, 10, 0) && ok;
//   ok = dxf.EndSection() && ok;
//   ok = dxf.Close() && ok;
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <string>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// The layers of a job drawing: point and line names, point and line
// geometry, and the texts and shapes of the background drawing.
namespace kvdxf {
inline constexpr const wchar_t* kLayerMapText = L"Map_Text";
inline constexpr const wchar_t* kLayerMap = L"Map";
inline constexpr const wchar_t* kLayerDrawText = L"Draw_Text";
inline constexpr const wchar_t* kLayerDrawMap = L"Draw_Map";
// Height of name and annotation texts, in metres.
inline constexpr double kTextHeight = 0.3;
}  // namespace kvdxf

class CDxfFileWrite {
public:
    // Section codes of BeginSection.
    enum Section { kSecHeader = 1, kSecTables = 4, kSecBlocks = 8, kSecEntities = 16 };
    // Table codes of BeginTableType.
    enum TableType { kTabViewPort = 1, kTabDimStyle = 4, kTabLayer = 8, kTabLineType = 16, kTabStyle = 32 };

    // One line type: name, description and the pattern (a continuous line
    // has no elements and a pattern length of 0).
    struct LineType {
        CString strName;
        CString strDescription;
        int nFlags = 0;
        int nElements = 0;
        double dPatternLength = 0.0;
    };

    // One layer: name, colour number (1 to 255) and line type.
    struct Layer {
        CString strName;
        int nFlags = 0;
        int nColor = 7;
        CString strLineType = L"Continuous";
    };

    // One text style: name, font file, width factor and the fixed height
    // (0 lets every text choose its own height).
    struct TextStyle {
        CString strName;
        CString strFontFile;
        int nFlags = 0;
        double dWidthFactor = 1.0;
        double dHeight = 0.0;
        double dObliqueAngle = 0.0;  // degrees
    };

    // One dimension style, its fields in the order the caller fills them:
    // colours of the dimension and extension lines, extension beyond the
    // ticks, extension line extension and offset, arrow size, text colour,
    // text height, text above the line, gap around the text. The arrow block
    // and text style are names. DXF R12 has no field for the text style of a
    // dimension style; it is kept here for the callers and not written.
    struct DimStyle {
        CString strName;
        CString strArrowBlock;
        CString strTextStyle;
        int nDimLineColor = 0;        // DIMCLRD
        double dDimLineExtend = 0.0;  // DIMDLE
        int nExtLineColor = 0;        // DIMCLRE
        double dExtLineExtend = 0.0;  // DIMEXE
        double dExtLineOffset = 0.0;  // DIMEXO
        double dArrowSize = 0.0;      // DIMASZ
        int nTextColor = 0;           // DIMCLRT
        double dTextHeight = 0.0;     // DIMTXT
        int nTextAbove = 0;           // DIMTAD
        double dTextGap = 0.0;        // DIMGAP
    };

    CDxfFileWrite();
    ~CDxfFileWrite();  // a drawing still open is dropped: no file is left behind
    CDxfFileWrite(const CDxfFileWrite&) = delete;
    CDxfFileWrite& operator=(const CDxfFileWrite&) = delete;

    // Starts a drawing that replaces `path` on Close. Only the ASCII form is
    // written: `binary` true is refused. False when the target's folder
    // cannot take the file or a drawing is already open.
    bool Create(LPCTSTR path, bool binary);
    // Finishes the drawing (end of file) and puts it in place. False, with no
    // file left and an existing one untouched, when any write failed, a
    // section or table was left open, or the file could not be committed.
    [[nodiscard]] bool Close();
    bool IsOpen() const;

    // Drawing unit of X and Y: the coordinates that follow, given in metres,
    // are written divided by metresPerUnit, and the header names the unit
    // ($INSUNITS unitsCode and $MEASUREMENT, English for inches, feet and
    // yards, else metric) unless unitsCode is 0 (a unit DXF has no code
    // for). Only between Create and the first section; false otherwise, or
    // for a factor that is not finite and positive. Without it: metres, and
    // the header states no unit.
    bool SetPlanUnit(double metresPerUnit, int unitsCode);

    // Sections and tables nest: a table only inside the tables section,
    // entities only inside the entities section. Calls out of order return
    // false and write nothing.
    bool BeginSection(int section);
    bool EndSection();
    bool BeginTableType(int tableType);
    bool EndTableType();

    bool AddLinetype(const LineType& lineType);
    bool AddLayer(const Layer& layer);
    bool AddTextStyle(const TextStyle& style);
    bool AddDimStyle(const DimStyle& style);

    // Layer and text style of the entities that follow ("0" and "STANDARD"
    // until set).
    bool SetCurrentLayer(LPCTSTR layer);
    bool SetCurrentTextStyle(LPCTSTR style);

    bool Line(double x1, double y1, double z1, double x2, double y2, double z2);
    bool dxfPoint(double x, double y, double z);
    // A text with its insertion point at (x, y) in the plane Z = 0; height in
    // drawing units, rotation in degrees counter-clockwise from the X axis.
    bool Text(LPCTSTR text, double x, double y, double height, double rotation);

    // The text as it is written in a DXF value (see the file comment).
    static std::string strEncodeText(const CString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

KVRTK_API_END
