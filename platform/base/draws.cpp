#include "kvrtk/platform/base/draws.h"

#include <memory>
#include <utility>
#include <vector>

IMPLEMENT_SERIAL(CDraws, CObject, 1)

namespace {

std::unique_ptr<CDrawShape> pNewShape(int type) {
    switch (type) {
        case CDrawShape::typePoint: return std::make_unique<CDrawPoint>();
        case CDrawShape::typeText: return std::make_unique<CDrawText>();
        case CDrawShape::typePolyline: return std::make_unique<CShpPoint>();
        case CDrawShape::typeDxf: return std::make_unique<CDxfDrawing>();
        default: return nullptr;
    }
}

}  // namespace

void CDraws::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << static_cast<int>(GetSize());
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            CDrawShape* shape = pGetDrawShape(i);
            ar << shape->nGetType();
            shape->Serialize(ar);
        }
        return;
    }
    int version = 0;
    ar >> version;
    // Shapes are read one by one into owners of their own: a damaged count
    // runs into the end of the data instead of reserving memory, and a throw
    // deletes whatever was read so far.
    const int n = nReadDrawCount(ar);
    std::vector<std::unique_ptr<CDrawShape>> read;
    for (int i = 0; i < n; ++i) {
        int type = 0;
        ar >> type;
        std::unique_ptr<CDrawShape> shape = pNewShape(type);
        if (!shape) throw CArchiveException(CArchiveException::badClass);
        shape->Serialize(ar);
        read.push_back(std::move(shape));
    }
    m_shapes.vRemoveAll();
    for (std::unique_ptr<CDrawShape>& shape : read) {
        m_shapes.Add(shape.get());
        shape.release();
    }
}

BOOL CDraws::Serialize_Convert(CArchive& ar, const DrawPtConverter& convert) {
    Serialize(ar);
    if (ar.IsStoring() || !convert) return TRUE;
    // Convert copies first and write them back only when every point converted.
    std::vector<stDrawPt> converted;
    bool ok = true;
    for (INT_PTR i = 0; i < GetSize() && ok; ++i) {
        pGetDrawShape(i)->vForEachPt([&](const stDrawPt& pt) {
            if (!ok) return;
            stDrawPt c = pt;
            ok = convert(c);
            converted.push_back(c);
        });
    }
    if (!ok) return FALSE;
    size_t k = 0;
    for (INT_PTR i = 0; i < GetSize(); ++i)
        pGetDrawShape(i)->vForEachPt([&](stDrawPt& pt) { pt = converted[k++]; });
    return TRUE;
}

CDrawShape* CDraws::pGetDrawShape(INT_PTR i) const {
    return static_cast<CDrawShape*>(m_shapes.GetAt(i));
}

BOOL CDraws::bAddOneDraw(CDrawShape* shape) {
    if (!shape) return FALSE;
    // The drawing owns the shape from here on, even when appending fails.
    std::unique_ptr<CDrawShape> owner(shape);
    m_shapes.Add(shape);
    owner.release();
    return TRUE;
}

BOOL CDraws::bRemoveAt(INT_PTR i) { return m_shapes.bRemoveAt(i); }

BOOL CDraws::bGetDrawRect(int& first, CRectRange* range) const {
    if (!range) return FALSE;
    BOOL added = FALSE;
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (pGetDrawShape(i)->bGetRect(first, range)) added = TRUE;
    return added;
}
