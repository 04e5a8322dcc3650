// CDatumNew: the new-form coordinate system and its archive form.
#include "kvrtk/platform/datum/datumnew.h"

#include <memory>

#include "kvrtk/platform/datum/datum_internal.h"

IMPLEMENT_SERIAL(CDatumNew, CObject, 1)

CDatumNew::CDatumNew() {
    strName = CString(L"WGS84");
    m_pDatum = CDatumBase::pCreate(29);
    m_pDatum->dE0 = 500000.0;
    m_pDatum->vComputeEllipse(dA, dF, dMapHigh);
}

CDatumNew::CDatumNew(const CDatumNew& o)
    : CObject(), CDatumCommon(o), DatumType(o.DatumType), Frame(o.Frame), strUnitName(o.strUnitName),
      dUnitFactor(o.dUnitFactor), strVertName(o.strVertName), m_bWC(o.m_bWC) {
    m_pDatum = o.m_pDatum ? o.m_pDatum->pClone() : nullptr;
}

CDatumNew& CDatumNew::operator=(const CDatumNew& o) {
    if (this == &o) return *this;
    CDatumBase* copy = o.m_pDatum ? o.m_pDatum->pClone() : nullptr;
    CDatumCommon::operator=(o);
    DatumType = o.DatumType;
    Frame = o.Frame;
    strUnitName = o.strUnitName;
    dUnitFactor = o.dUnitFactor;
    strVertName = o.strVertName;
    m_bWC = o.m_bWC;
    delete m_pDatum;
    m_pDatum = copy;
    m_bng.reset();
    return *this;
}

CDatumNew::~CDatumNew() {
    kvdatum::ForgetNewDatum(this);
    delete m_pDatum;
}

void CDatumNew::vSetDatumBase(CDatumBase* datum) {
    if (datum == m_pDatum) return;
    delete m_pDatum;
    m_pDatum = datum;
    if (m_pDatum) {
        if (m_pDatum->nGetDatumType() >= kDatumTypeMin) DatumType = m_pDatum->nGetDatumType();
        m_pDatum->vComputeEllipse(dA, dF, dMapHigh);
    }
}

BOOL CDatumNew::bSetDatumType(int type) {
    if (type < kDatumTypeMin || type > kDatumTypeMax) return FALSE;
    vSetDatumBase(CDatumBase::pCreate(type));
    DatumType = type;
    return TRUE;
}

BOOL CDatumNew::vSetWCMethod(BOOL wc) {
    const BOOL old = m_bWC;
    m_bWC = wc;
    return old;
}

namespace {
// The projection object to use: the system's own, or the fixed British
// National Grid for type 3; kept on the system's ellipsoid.
const CDatumBase* Projection(const CDatumNew& d, CDatumBase* own, std::unique_ptr<CDatumBase>& bng) {
    CDatumBase* p = own;
    if (!p && d.DatumType == 3) {
        if (!bng) bng = std::make_unique<CDatumBase>(3);
        p = bng.get();
    }
    if (!p) return nullptr;
    if (p->dGetA() != d.dA || p->dGetInvF() != d.dF || p->dGetMapHigh() != d.dMapHigh)
        p->vComputeEllipse(d.dA, d.dF, d.dMapHigh);
    return p;
}
}  // namespace

BOOL CDatumNew::bProject(double B, double L, double& x, double& y) const {
    const CDatumBase* p = Projection(*this, m_pDatum, m_bng);
    return p ? p->bForward(B, L, x, y) : FALSE;
}

BOOL CDatumNew::bUnproject(double x, double y, double& B, double& L) const {
    const CDatumBase* p = Projection(*this, m_pDatum, m_bng);
    return p ? p->bInverse(x, y, B, L) : FALSE;
}

void CDatumNew::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << Encrypt << strName << dA << dF << dMapHigh << uSevenPar << dDx << dDy << dDz << dEx << dEy
           << dEz << dK << bHorAdj << dOrgx << dOrgy << dTransx << dTransy << dCa << dCk << bVerAdj << NiheData.a0
           << NiheData.a1 << NiheData.a2 << NiheData.x0 << NiheData.y0 << strEgmFile << DatumType;
        const BYTE hasObject = m_pDatum ? 1 : 0;
        ar << hasObject;
        if (m_pDatum) m_pDatum->Serialize(ar);
        if (m_byFlag >= 1) ar << strElipName << bSthAziSys << bNorth << bEast << m_bWC;
    } else {
        int version = 0;
        ar >> version >> Encrypt >> strName >> dA >> dF >> dMapHigh >> uSevenPar >> dDx >> dDy >> dDz >> dEx >>
            dEy >> dEz >> dK >> bHorAdj >> dOrgx >> dOrgy >> dTransx >> dTransy >> dCa >> dCk >> bVerAdj >>
            NiheData.a0 >> NiheData.a1 >> NiheData.a2 >> NiheData.x0 >> NiheData.y0 >> strEgmFile >> DatumType;
        (void)version;
        BYTE hasObject = 0;
        ar >> hasObject;
        std::unique_ptr<CDatumBase> obj;
        if (hasObject) {
            obj.reset(CDatumBase::pCreate(DatumType));
            if (!obj) obj = std::make_unique<CDatumBase>(0);  // read and drop the parameters
            obj->Serialize(ar);
            if (obj->nGetDatumType() == 0) obj.reset();
        }
        if (m_byFlag >= 1) ar >> strElipName >> bSthAziSys >> bNorth >> bEast >> m_bWC;
        const int type = DatumType;
        vSetDatumBase(obj.release());
        DatumType = type;
        m_bng.reset();
    }
}
