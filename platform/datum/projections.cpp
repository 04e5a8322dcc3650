// The projection family: PROJ definitions built from each type's parameters.
#include "kvrtk/platform/datum/projections.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "kvrtk/platform/datum/datum_internal.h"

using kvdatum::kDeg;
using kvdatum::Num;

IMPLEMENT_SERIAL(CDatumBase, CObject, 1)

namespace {
const wchar_t* const kTypeNames[] = {
    L"UNKNOWN_DATUM", L"ALBERS_DATUM", L"AZEQ_DATUM", L"BNG_DATUM", L"BONNE_DATUM", L"CASSINI_DATUM",
    L"CYLEQA_DATUM", L"ECKERT4_DATUM", L"ECKERT6_DATUM", L"EQDCYL_DATUM", L"GNOMONIC_DATUM",
    L"GRINTEN_DATUM", L"LAMBERT1_DATUM", L"LAMBERT2_DATUM", L"MERCATOR_DATUM", L"MILLER_DATUM",
    L"MOLLWEID_DATUM", L"NEYS_DATUM", L"NZMG_DATUM", L"OMERC_DATUM", L"ORTHOGR_DATUM", L"POLARST_DATUM",
    L"POLYCON_DATUM", L"SINUSOID_DATUM", L"STEREOGR_DATUM", L"TRANMERC_DATUM", L"TRCYLEQA_DATUM",
    L"UPS_DATUM", L"UTM_DATUM", L"GAUSS_DATUM", L"OMERCANGLE_DATUM", L"PROJ_DATUM"};

std::string Deg(const char* name, double rad) { return std::string(" +") + name + "=" + Num(rad / kDeg); }

bool LatOk(double v) { return std::isfinite(v) && std::fabs(v) <= kvdatum::kPi / 2; }
bool LonOk(double v) { return std::isfinite(v) && std::fabs(v) <= 2 * kvdatum::kPi; }
}  // namespace

CDatumBase::CDatumBase() = default;
CDatumBase::CDatumBase(int type) : m_nType(type) {}
CDatumBase::CDatumBase(const CDatumBase& o) : CObject() { *this = o; }

CDatumBase& CDatumBase::operator=(const CDatumBase& o) {
    if (this == &o) return *this;
    dE0 = o.dE0; dN0 = o.dN0; dH0 = o.dH0; dOLat = o.dOLat; dOLon = o.dOLon;
    dParallel = o.dParallel; dParallel_One = o.dParallel_One; dParallel_Two = o.dParallel_Two;
    dScale = o.dScale; dLat1 = o.dLat1; dLat2 = o.dLat2; dLon1 = o.dLon1; dLon2 = o.dLon2;
    Hemisphere = o.Hemisphere; Utm_Override = o.Utm_Override; Utm_Zone = o.Utm_Zone;
    dAzimuth = o.dAzimuth; uEquator = o.uEquator; nType = o.nType; strDefinition = o.strDefinition;
    m_nType = o.m_nType; m_a = o.m_a; m_invf = o.m_invf; m_mapHigh = o.m_mapHigh;
    m_proj.reset();
    return *this;
}

CDatumBase::~CDatumBase() = default;

const wchar_t* CDatumBase::strGetTypeName(int type) {
    if (type < kDatumTypeMin || type > kDatumTypeProj) return kTypeNames[0];
    return kTypeNames[type];
}

CDatumBase* CDatumBase::pClone() const {
    CDatumBase* p = pCreate(m_nType);
    if (!p) p = new CDatumBase(m_nType);
    *p = *this;
    return p;
}

void CDatumBase::vComputeEllipse(double a, double f, double mapHigh) {
    m_a = a;
    m_invf = f;
    m_mapHigh = mapHigh;
    vComputeEllipse();
}

void CDatumBase::vComputeEllipse() { m_proj.reset(); }

void CDatumBase::vComputeParameter() { m_proj.reset(); }

std::string CDatumBase::strGetProjString() const {
    if (m_nType == kDatumTypeProj) return kvdatum::DefinitionPipeline(strDefinition);
    const double f = kvdatum::FlatteningOf(m_invf);
    if (!kvdatum::EllipsoidOk(m_a, f)) return "";
    const bool angles = LatOk(dOLat) && LonOk(dOLon) && LatOk(dParallel) && LatOk(dParallel_One) &&
                        LatOk(dParallel_Two) && LatOk(dLat1) && LatOk(dLat2) && LonOk(dLon1) &&
                        LonOk(dLon2) && std::isfinite(dAzimuth);
    if (!angles || !std::isfinite(dE0) || !std::isfinite(dN0) || !std::isfinite(m_mapHigh)) return "";
    const bool scaled = m_nType == 12 || m_nType == 13 || m_nType == 14 || m_nType == 17 || m_nType == 19 ||
                        m_nType == 24 || m_nType == 25 || m_nType == 26 || m_nType == 29 || m_nType == 30;
    if (scaled && !(std::isfinite(dScale) && dScale > 0)) return "";
    std::string s;
    const std::string lat0 = Deg("lat_0", dOLat), lon0 = Deg("lon_0", dOLon);
    bool offsets = true;
    switch (m_nType) {
    case 1: s = "+proj=aea" + lat0 + lon0 + Deg("lat_1", dParallel_One) + Deg("lat_2", dParallel_Two); break;
    case 2: s = "+proj=aeqd" + lat0 + lon0; break;
    case 3:
        s = "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000";
        offsets = false;
        break;
    case 4: s = "+proj=bonne" + Deg("lat_1", dOLat) + lon0; break;
    case 5: s = "+proj=cass" + lat0 + lon0; break;
    case 6: s = "+proj=cea" + Deg("lat_ts", dOLat) + lon0; break;
    case 7: s = "+proj=eck4" + lon0; break;
    case 8: s = "+proj=eck6" + lon0; break;
    case 9: s = "+proj=eqc" + Deg("lat_ts", dParallel) + lon0; break;
    case 10: s = "+proj=gnom" + lat0 + lon0; break;
    case 11: s = "+proj=vandg" + lon0; break;
    case 12: s = "+proj=lcc" + Deg("lat_1", dOLat) + lat0 + lon0 + " +k_0=" + Num(dScale); break;
    case 13:
    case 17:
        s = "+proj=lcc" + lat0 + lon0 + Deg("lat_1", dParallel_One) + Deg("lat_2", dParallel_Two) +
            " +k_0=" + Num(dScale);
        break;
    case 14: s = "+proj=merc" + lon0 + " +k_0=" + Num(dScale); break;
    case 15: s = "+proj=mill" + lon0; break;
    case 16: s = "+proj=moll" + lon0; break;
    case 18: s = "+proj=nzmg"; offsets = false; break;
    case 19:
        s = "+proj=omerc" + lat0 + Deg("lat_1", dLat1) + Deg("lon_1", dLon1) + Deg("lat_2", dLat2) +
            Deg("lon_2", dLon2) + " +k_0=" + Num(dScale);
        break;
    case 20: s = "+proj=ortho" + lat0 + lon0; break;
    case 21: {
        const double pole = dOLat < 0 ? -90.0 : 90.0;
        const double ts = dOLat == 0 ? pole * kDeg : dOLat;
        s = "+proj=stere +lat_0=" + Num(pole) + Deg("lat_ts", ts) + lon0;
        break;
    }
    case 22: s = "+proj=poly" + lat0 + lon0; break;
    case 23: s = "+proj=sinu" + lon0; break;
    case 24: s = std::string(nType == 0 ? "+proj=sterea" : "+proj=stere") + lat0 + lon0 + " +k_0=" + Num(dScale); break;
    case 25:
    case 29: {
        const double k = kvdatum::RaisedScale(m_a, f, dScale, m_mapHigh, dOLat);
        s = "+proj=tmerc" + lat0 + lon0 + " +k_0=" + Num(k);
        break;
    }
    case 26: s = "+proj=tcea" + lat0 + lon0 + " +k_0=" + Num(dScale); break;
    case 27: s = std::string("+proj=ups") + (Hemisphere == 'S' || Hemisphere == 's' ? " +south" : ""); offsets = false; break;
    case 28: {
        int zone = Utm_Zone;
        if (!Utm_Override) zone = static_cast<int>(std::floor((dOLon / kDeg + 180.0) / 6.0)) % 60 + 1;
        if (zone < 1 || zone > 60) return "";
        s = "+proj=utm +zone=" + std::to_string(zone) + (Hemisphere == 'S' || Hemisphere == 's' ? " +south" : "");
        offsets = false;
        break;
    }
    case 30:
        // At an azimuth of 90 degrees the oblique formula takes its longitude
        // of origin from an arcsine whose argument is 1 in exact arithmetic:
        // a rounding in the last digit of the latitude of the centre moves the
        // grid by a decimetre. With the grid origin at the centre, the same
        // projection has a form without that arcsine (PROJ's somerc, which
        // PROJ itself takes for these systems).
        if (!uEquator && std::fabs(std::fabs(dAzimuth) - kvdatum::kPi / 2) < 1e-12) {
            s = "+proj=somerc" + lat0 + lon0 + " +k_0=" + Num(dScale);
            break;
        }
        s = "+proj=omerc" + lat0 + Deg("lonc", dOLon) + Deg("alpha", dAzimuth) + " +k_0=" + Num(dScale) +
            (uEquator ? " +no_uoff" : "");
        break;
    default: return "";
    }
    if (offsets) s += " +x_0=" + Num(dE0) + " +y_0=" + Num(dN0);
    return s + kvdatum::EllipsoidProj(m_a, f);
}

namespace {
// A definition text as one key value: its hash's bits. The key is compared
// bit for bit, so any 64-bit pattern serves.
double DefinitionKey(const std::string& definition) {
    if (definition.empty()) return 0.0;
    const uint64_t h = std::hash<std::string>{}(definition);
    double v;
    static_assert(sizeof v == sizeof h);
    std::memcpy(&v, &h, sizeof v);
    return v;
}

kvdatum::Projector::Key KeyOf(const CDatumBase& d, int type, double a, double invf, double mapHigh) {
    kvdatum::Projector::Key k{};
    const double v[] = {static_cast<double>(type), a, invf, mapHigh, d.dE0, d.dN0, d.dOLat, d.dOLon,
                        d.dParallel, d.dParallel_One, d.dParallel_Two, d.dScale, d.dLat1, d.dLat2,
                        d.dLon1, d.dLon2, static_cast<double>(d.Hemisphere), static_cast<double>(d.Utm_Override),
                        static_cast<double>(d.Utm_Zone), d.dAzimuth, static_cast<double>(d.uEquator),
                        static_cast<double>(d.nType), DefinitionKey(d.strDefinition)};
    static_assert(sizeof v / sizeof v[0] <= kvdatum::Projector::kKeySize);
    for (size_t i = 0; i < sizeof v / sizeof v[0]; ++i) k[i] = v[i];
    return k;
}
}  // namespace

BOOL CDatumBase::bForward(double B, double L, double& x, double& y) const {
    if (!m_proj) m_proj = std::make_unique<kvdatum::Projector>();
    if (!m_proj->Prepare(KeyOf(*this, m_nType, m_a, m_invf, m_mapHigh), [this] { return strGetProjString(); }))
        return FALSE;
    return m_proj->Forward(B, L, x, y) ? TRUE : FALSE;
}

BOOL CDatumBase::bInverse(double x, double y, double& B, double& L) const {
    if (!m_proj) m_proj = std::make_unique<kvdatum::Projector>();
    if (!m_proj->Prepare(KeyOf(*this, m_nType, m_a, m_invf, m_mapHigh), [this] { return strGetProjString(); }))
        return FALSE;
    return m_proj->Inverse(x, y, B, L) ? TRUE : FALSE;
}

void CDatumBase::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << m_nType << dE0 << dN0 << dH0 << dOLat << dOLon << dParallel << dParallel_One
           << dParallel_Two << dScale << dLat1 << dLat2 << dLon1 << dLon2 << Hemisphere << Utm_Override
           << Utm_Zone << dAzimuth << uEquator << nType;
    } else {
        int version = 0, type = 0;
        ar >> version >> type >> dE0 >> dN0 >> dH0 >> dOLat >> dOLon >> dParallel >> dParallel_One >>
            dParallel_Two >> dScale >> dLat1 >> dLat2 >> dLon1 >> dLon2 >> Hemisphere >> Utm_Override >>
            Utm_Zone >> dAzimuth >> uEquator >> nType;
        (void)version;
        (void)type;  // the class decides the type
        m_proj.reset();
    }
}

#define KV_IMPLEMENT_PROJECTION(name, type) \
    IMPLEMENT_SERIAL(name, CDatumBase, 1)   \
    name::name() : CDatumBase(type) {}

KV_IMPLEMENT_PROJECTION(CAlbersDatum, 1)
KV_IMPLEMENT_PROJECTION(CAzeqDatum, 2)
KV_IMPLEMENT_PROJECTION(CBonneDatum, 4)
KV_IMPLEMENT_PROJECTION(CCassiniDatum, 5)
KV_IMPLEMENT_PROJECTION(CCyleqaDatum, 6)
KV_IMPLEMENT_PROJECTION(CEckert4Datum, 7)
KV_IMPLEMENT_PROJECTION(CEckert6Datum, 8)
KV_IMPLEMENT_PROJECTION(CEqdcylDatum, 9)
KV_IMPLEMENT_PROJECTION(CGnomonicDatum, 10)
KV_IMPLEMENT_PROJECTION(CGrintenDatum, 11)
KV_IMPLEMENT_PROJECTION(CLambert1Datum, 12)
KV_IMPLEMENT_PROJECTION(CLambert2Datum, 13)
KV_IMPLEMENT_PROJECTION(CMercatorDatum, 14)
KV_IMPLEMENT_PROJECTION(CMillerDatum, 15)
KV_IMPLEMENT_PROJECTION(CMollweidDatum, 16)
KV_IMPLEMENT_PROJECTION(CNeysDatum, 17)
KV_IMPLEMENT_PROJECTION(CNzmgDatum, 18)
KV_IMPLEMENT_PROJECTION(COmercDatum, 19)
KV_IMPLEMENT_PROJECTION(COrthogrDatum, 20)
KV_IMPLEMENT_PROJECTION(CPolarstDatum, 21)
KV_IMPLEMENT_PROJECTION(CPolyconDatum, 22)
KV_IMPLEMENT_PROJECTION(CSinusoidDatum, 23)
KV_IMPLEMENT_PROJECTION(CStereogrDoubleDatum, 24)
KV_IMPLEMENT_PROJECTION(CTranMercDatum, 25)
KV_IMPLEMENT_PROJECTION(CTrcyleqaDatum, 26)
KV_IMPLEMENT_PROJECTION(CUpsDatum, 27)
KV_IMPLEMENT_PROJECTION(CUtmDatum, 28)
KV_IMPLEMENT_PROJECTION(CGaussDatum, 29)
KV_IMPLEMENT_PROJECTION(COmercAngleDatum, 30)
KV_IMPLEMENT_PROJECTION(CProjDatum, kDatumTypeProj)

CDatumBase* CDatumBase::pCreate(int type) {
    switch (type) {
    case 1: return new CAlbersDatum;
    case 2: return new CAzeqDatum;
    case 4: return new CBonneDatum;
    case 5: return new CCassiniDatum;
    case 6: return new CCyleqaDatum;
    case 7: return new CEckert4Datum;
    case 8: return new CEckert6Datum;
    case 9: return new CEqdcylDatum;
    case 10: return new CGnomonicDatum;
    case 11: return new CGrintenDatum;
    case 12: return new CLambert1Datum;
    case 13: return new CLambert2Datum;
    case 14: return new CMercatorDatum;
    case 15: return new CMillerDatum;
    case 16: return new CMollweidDatum;
    case 17: return new CNeysDatum;
    case 18: return new CNzmgDatum;
    case 19: return new COmercDatum;
    case 20: return new COrthogrDatum;
    case 21: return new CPolarstDatum;
    case 22: return new CPolyconDatum;
    case 23: return new CSinusoidDatum;
    case 24: return new CStereogrDoubleDatum;
    case 25: return new CTranMercDatum;
    case 26: return new CTrcyleqaDatum;
    case 27: return new CUpsDatum;
    case 28: return new CUtmDatum;
    case 29: return new CGaussDatum;
    case 30: return new COmercAngleDatum;
    case kDatumTypeProj: return new CProjDatum;
    default: return nullptr;
    }
}
