// Area boundary elements and their polygon.
#include "kvrtk/geometry/area.h"

#include <algorithm>

void CComAreaElement::vAddNewElement(CPointArray& point) {
    Add(new CPointArray(point));
    m_arrType.push_back(kPoint);
}

void CComAreaElement::vAddNewElement(CLineArray* line) {
    if (!line) return;
    Add(new CLineArray(*line));
    m_arrType.push_back(kLine);
}

int CComAreaElement::bRemoveElement(int i) {
    if (i >= 0 && i < static_cast<int>(m_arrType.size()) && i < GetSize()) {
        m_arrType.erase(m_arrType.begin() + i);
        bRemoveAt(i);
    }
    return FALSE;
}

void CComAreaElement::vUpdateListCtrl(CGridListCtrl& list) const {
    list.DeleteAllItems();
    const int n = static_cast<int>(std::min<INT_PTR>(GetSize(), static_cast<INT_PTR>(m_arrType.size())));
    for (int i = 0; i < n; ++i) {
        int row = -1;
        if (m_arrType[static_cast<std::size_t>(i)] == kPoint) {
            const auto* point = static_cast<const CPointArray*>(GetAt(i));
            row = list.InsertItem(i, point->m_strName, point->uGetPointype() & 0xFF);
            list.SetItemText(row, 1, point->m_strCode);
        } else {
            const auto* line = static_cast<const CLineArray*>(GetAt(i));
            row = list.InsertItem(i, line->m_strName, kLineImage);
            list.SetItemText(row, 1, line->m_strCode);
        }
    }
}

int CComAreaElement::nGetKind(int i) const {
    if (i < 0 || i >= static_cast<int>(m_arrType.size())) return -1;
    return m_arrType[static_cast<std::size_t>(i)];
}

void CComAreaElement::vGetVertices(std::vector<XYH>& vertices) const {
    vertices.clear();
    const int n = static_cast<int>(std::min<INT_PTR>(GetSize(), static_cast<INT_PTR>(m_arrType.size())));
    for (int i = 0; i < n; ++i) {
        if (m_arrType[static_cast<std::size_t>(i)] == kPoint) {
            const auto* point = static_cast<const CPointArray*>(GetAt(i));
            vertices.push_back(point->m_GPSPoint.XYHGet());
        } else {
            const auto* line = static_cast<const CLineArray*>(GetAt(i));
            XYH start, end;
            line->bGetStartPt(start);
            line->bGetEndPt(end);
            vertices.push_back(start);
            vertices.push_back(end);
        }
    }
}
