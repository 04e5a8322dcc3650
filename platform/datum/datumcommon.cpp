// Members shared by the classic and new-form coordinate systems.
#include "kvrtk/platform/datum/datumcommon.h"

#include "kvrtk/platform/datum/datum_internal.h"

void CDatumCommon::vSetSevenPar(UINT uType, double dx, double dy, double dz, double ex, double ey, double ez,
                                double k) {
    uSevenPar = uType;
    dDx = dx; dDy = dy; dDz = dz;
    dEx = ex; dEy = ey; dEz = ez;
    dK = k;
}

void CDatumCommon::vSetFourParamter1(int bUse, double orgx, double orgy, double transx, double transy,
                                     double ca, double ck) {
    bHorAdj = bUse;
    dOrgx = orgx; dOrgy = orgy;
    dTransx = transx; dTransy = transy;
    dCa = ca; dCk = ck;
}

void CDatumCommon::vClearNihePar() {
    bVerAdj = FALSE;
    NiheData = NIHEDATA();
}

void CDatumCommon::vSetNihePar(const NIHEDATA& data) {
    bVerAdj = TRUE;
    NiheData = data;
}

void CDatumCommon::vSetNihePar(double a0, double a1, double a2, double x0, double y0) {
    NIHEDATA d;
    d.a0 = a0; d.a1 = a1; d.a2 = a2; d.x0 = x0; d.y0 = y0;
    vSetNihePar(d);
}

BOOL CDatumCommon::InitGGFFile() {
    if (strEgmFile.IsEmpty()) {
        m_Egm.vUnload();
        return TRUE;
    }
    if (m_Egm.bIsLoaded() && m_Egm.strGetFile() == strEgmFile) return TRUE;
    return m_Egm.bLoad(strEgmFile);
}

BYTE CDatumCommon::SetSerializeFlag(BYTE flag) {
    const BYTE old = m_byFlag;
    m_byFlag = flag;
    return old;
}

namespace kvdatum {

Helmert HelmertOf(const SYSTEM_PARAMETERS& p) {
    Helmert h;
    h.uType = static_cast<UINT>(p.uSevenPar);
    h.dx = p.dDx; h.dy = p.dDy; h.dz = p.dDz;
    h.ex = p.dEx; h.ey = p.dEy; h.ez = p.dEz;
    h.k = p.dK;
    return h;
}

Helmert HelmertOf(const CDatumCommon& d) {
    Helmert h;
    h.uType = d.uSevenPar;
    h.dx = d.dDx; h.dy = d.dDy; h.dz = d.dDz;
    h.ex = d.dEx; h.ey = d.dEy; h.ez = d.dEz;
    h.k = d.dK;
    return h;
}

Adjust AdjustOf(const SYSTEM_PARAMETERS& p) {
    Adjust a;
    a.bHor = p.bHorAdj;
    a.orgx = p.dOrgx; a.orgy = p.dOrgy; a.transx = p.dTransx; a.transy = p.dTransy;
    a.ca = p.dCa; a.ck = p.dCk;
    a.bVer = p.bVerAdj;
    a.nihe = p.NiheData;
    return a;
}

Adjust AdjustOf(const CDatumCommon& d) {
    Adjust a;
    a.bHor = d.bHorAdj;
    a.orgx = d.dOrgx; a.orgy = d.dOrgy; a.transx = d.dTransx; a.transy = d.dTransy;
    a.ca = d.dCa; a.ck = d.dCk;
    a.bVer = d.bVerAdj;
    a.nihe = d.NiheData;
    return a;
}

}  // namespace kvdatum
