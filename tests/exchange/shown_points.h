// The shown points of a job with their grid and WGS-84 positions as the
// point list computes them: each group's base shift made current, then the
// point's own conversions.
#pragma once
#include <string>
#include <vector>

#include "kvrtk/job.h"
#include "kvrtk/model.h"

namespace exchtest {

struct ShownPoint {
    std::string name, code;
    XYH grid;
    BLH wgs;
    const CPointArray* point;
};

inline std::vector<ShownPoint> ShownPoints(CRTKDoc& doc) {
    std::vector<ShownPoint> out;
    CGPSPoints& library = *doc.m_pGPSPoints;
    for (INT_PTR g = 0; g < library.GetGroupCount(); ++g) {
        CGPSPointArray* group = library.GetGroup(g);
        XYH previous;
        group->m_RefPt.bComShiftPar(&previous);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* p = group->GetAt(i);
            if (p->bShowPoint())
                out.push_back({p->m_strName.ToUtf8(), p->m_strCode.ToUtf8(), p->m_GPSPoint.XYHGet(),
                               p->m_GPSPoint.BLH84Get(), p});
        }
        SetShiftPar(previous);
    }
    return out;
}

}  // namespace exchtest
