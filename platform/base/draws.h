// CDraws: the job's background drawing, an ordered set of shapes (named
// points, texts, polylines and imported DXF drawings) in grid coordinates.
// The drawing owns its shapes.
//
// Stored form (written by a direct Serialize call, without class records):
//   int version (1), int count, then per shape an int type tag
//   (CDrawShape::typePoint .. typeDxf) followed by the shape's own record.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/draw_dxf.h"
#include "kvrtk/platform/base/draw_point.h"
#include "kvrtk/platform/base/draw_shape.h"
#include "kvrtk/platform/base/draw_shppoint.h"
#include "kvrtk/platform/base/draw_text.h"
#include "kvrtk/platform/base/dxffilewrite.h"
#include "kvrtk/platform/base/myobarray.h"
#include "kvrtk/platform/base/rectrange.h"

KVRTK_API_BEGIN

class CDraws : public CObject {
    DECLARE_SERIAL(CDraws)
public:
    CDraws() = default;
    ~CDraws() override = default;
    CDraws(const CDraws&) = delete;
    CDraws& operator=(const CDraws&) = delete;

    // Storing writes every shape. Loading replaces the shapes with those read;
    // on damaged or truncated data it throws CArchiveException and the
    // drawing keeps the shapes it had.
    void Serialize(CArchive& ar) override;

    // The stored form of Serialize, for an archive whose grid coordinates
    // belong to another coordinate system than the job's current one. Loading
    // reads the shapes as Serialize does, then passes every grid point of
    // every shape through convert. The conversion is all or nothing: when
    // convert fails for any point the shapes keep the coordinates as read
    // and the result is FALSE. Storing, or a call without a converter, is
    // Serialize. Throws as Serialize does.
    BOOL Serialize_Convert(CArchive& ar, const DrawPtConverter& convert);

    INT_PTR GetSize() const { return m_shapes.GetSize(); }
    // The shape at i, or null when i is out of range. The drawing keeps ownership.
    CDrawShape* pGetDrawShape(INT_PTR i) const;
    // Appends the shape and takes ownership of it; FALSE for null. A shape
    // belongs to one drawing only, once.
    BOOL bAddOneDraw(CDrawShape* shape);
    // Deletes the shape at i and closes the gap; FALSE when i is out of range.
    BOOL bRemoveAt(INT_PTR i);
    void vRemoveAll() { m_shapes.vRemoveAll(); }

    // Widens the range with every grid point of every shape (see
    // CRectRange::vModiTheRange for the flag). TRUE when a point was added.
    BOOL bGetDrawRect(int& first, CRectRange* range) const;

public:
    // ---- drawing
    // Draws every shape in order through the range.
    void Draw(CDC* dc, CRectRange* range, RECT* rect = nullptr) const;
    // Index of the first shape, in drawing order, that the tapped pixel hits; -1 for none.
    INT_PTR nHitShape(CDC* dc, CPoint tap, const CRectRange& range) const;

    // ---- DXF
    // Writes every shape into the entities section of `dxf`: names and texts
    // on the layer "Draw_Text", points, polylines and the entities of
    // imported drawings on "Draw_Map", at X = grid east, Y = grid north. Each
    // write result is and-ed into ok.
    void vExportDxfFile(int& ok, CDxfFileWrite& dxf) const;

private:
    CMyObArray m_shapes;  // of CDrawShape
};

KVRTK_API_END
