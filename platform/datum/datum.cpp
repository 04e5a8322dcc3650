// CDatum: the classic coordinate system, its parameter record, angle texts,
// archive form, stored system list and the protected form of its parameters.
#include "kvrtk/platform/datum/datum.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>

#include "kvrtk/platform/base/myobarray.h"
#include "kvrtk/platform/datum/datum_internal.h"
#include "kvrtk/platform/mfc/file.h"

using kvdatum::kDeg;

IMPLEMENT_SERIAL(CDatum, CObject, 1)

CDatum::CDatum() {
    strName = CString(L"WGS84");
    strB0 = CString(L"0");
    strL0 = CString(L"0");
    strBm = CString(L"0");
}

BOOL CDatum::bParseAngle(const CString& text, double& rad) {
    std::wstring s = text.str();
    // Trim blanks.
    while (!s.empty() && std::iswspace(static_cast<wint_t>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    s = s.substr(i);
    if (s.empty()) {
        rad = 0;
        return TRUE;
    }
    double sign = 1;
    const wchar_t last = s.back();
    if (last == L'N' || last == L'n' || last == L'E' || last == L'e' || last == L'S' || last == L's' ||
        last == L'W' || last == L'w') {
        if (last == L'S' || last == L's' || last == L'W' || last == L'w') sign = -1;
        s.pop_back();
    }
    double parts[3] = {0, 0, 0};
    int count = 0;
    size_t pos = 0;
    bool negative = false;
    while (pos <= s.size() && count < 3) {
        const size_t colon = s.find(L':', pos);
        const std::wstring piece = s.substr(pos, colon == std::wstring::npos ? std::wstring::npos : colon - pos);
        if (piece.empty()) return FALSE;
        wchar_t* end = nullptr;
        const double v = std::wcstod(piece.c_str(), &end);
        if (end == piece.c_str() || *end != 0 || !std::isfinite(v)) return FALSE;
        if (count == 0 && (piece[0] == L'-')) negative = true;
        parts[count++] = std::fabs(v);
        if (colon == std::wstring::npos) break;
        pos = colon + 1;
        if (count == 3) return FALSE;
    }
    const double deg = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    rad = (negative ? -1 : 1) * sign * deg * kDeg;
    return TRUE;
}

CString CDatum::strFormatAngle(double rad) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.17g", rad / kDeg);
    return CString(buf);
}

namespace {
double AngleOr0(const CString& t) {
    double r = 0;
    return CDatum::bParseAngle(t, r) ? r : NAN;
}
}  // namespace

double CDatum::dGetB0() const { return AngleOr0(strB0); }
double CDatum::dGetL0() const { return AngleOr0(strL0); }
double CDatum::dGetBm() const { return AngleOr0(strBm); }
void CDatum::vSetB0(double rad) { strB0 = strFormatAngle(rad); }
void CDatum::vSetL0(double rad) { strL0 = strFormatAngle(rad); }
void CDatum::vSetBm(double rad) { strBm = strFormatAngle(rad); }

SYSTEM_PARAMETERS CDatum::GetSystemParameters(int bWithAdjust) const {
    SYSTEM_PARAMETERS p;
    p.dA = dA; p.dF = dF;
    p.dN0 = dN0; p.dE0 = dE0; p.dM = dM; p.dMapHigh = dMapHigh;
    p.dBm = dGetBm(); p.dB0 = dGetB0(); p.dL0 = dGetL0();
    p.uSevenPar = static_cast<int>(uSevenPar);
    p.dDx = dDx; p.dDy = dDy; p.dDz = dDz; p.dEx = dEx; p.dEy = dEy; p.dEz = dEz; p.dK = dK;
    if (bWithAdjust) {
        p.bHorAdj = bHorAdj;
        p.dOrgx = dOrgx; p.dOrgy = dOrgy; p.dTransx = dTransx; p.dTransy = dTransy; p.dCa = dCa; p.dCk = dCk;
        p.bVerAdj = bVerAdj;
        p.NiheData = NiheData;
    } else {
        p.bHorAdj = 0;
        p.bVerAdj = 0;
    }
    p.bSthAziSys = bSthAziSys;
    p.bNorth = bNorth;
    p.bEast = bEast;
    return p;
}

void CDatum::vSetSystemParameters(const SYSTEM_PARAMETERS& p) {
    dA = p.dA; dF = p.dF;
    dN0 = p.dN0; dE0 = p.dE0; dM = p.dM; dMapHigh = p.dMapHigh;
    vSetBm(p.dBm); vSetB0(p.dB0); vSetL0(p.dL0);
    uSevenPar = static_cast<UINT>(p.uSevenPar);
    dDx = p.dDx; dDy = p.dDy; dDz = p.dDz; dEx = p.dEx; dEy = p.dEy; dEz = p.dEz; dK = p.dK;
    bHorAdj = p.bHorAdj;
    dOrgx = p.dOrgx; dOrgy = p.dOrgy; dTransx = p.dTransx; dTransy = p.dTransy; dCa = p.dCa; dCk = p.dCk;
    bVerAdj = p.bVerAdj;
    NiheData = p.NiheData;
    bSthAziSys = p.bSthAziSys; bNorth = p.bNorth; bEast = p.bEast;
}

// Protected form: the 52 fraction bits are offset and mixed with a key that
// depends on the parameter number; sign and exponent stay, so a finite value
// stays finite and keeps its magnitude within a factor of two (the stored
// text form of the database keeps working). Both directions work on the bit
// pattern, so they are exact inverses for every value.
namespace {
constexpr uint64_t kFraction = (uint64_t(1) << 52) - 1;

uint64_t KeyOf(int which, int part) {
    // SplitMix64 of the parameter number: a fixed, well-spread key per parameter.
    uint64_t z = static_cast<uint64_t>(static_cast<int64_t>(which)) * 2 + static_cast<uint64_t>(part) +
                 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) & kFraction;
}
}  // namespace

double CDatum::Encrypt_Data(double value, int which) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint64_t frac = bits & kFraction;
    frac = (frac + KeyOf(which, 0)) & kFraction;
    frac ^= KeyOf(which, 1);
    bits = (bits & ~kFraction) | frac;
    double out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

double CDatum::InEncrypt_Data(double value, int which) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint64_t frac = bits & kFraction;
    frac ^= KeyOf(which, 1);
    frac = (frac - KeyOf(which, 0)) & kFraction;
    bits = (bits & ~kFraction) | frac;
    double out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

void CDatum::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << 1 << Encrypt << strName << dA << dF << dN0 << dE0 << dM << dMapHigh << strBm << strB0 << strL0
           << uSevenPar << dDx << dDy << dDz << dEx << dEy << dEz << dK << bHorAdj << dOrgx << dOrgy << dTransx
           << dTransy << dCa << dCk << bVerAdj << NiheData.a0 << NiheData.a1 << NiheData.a2 << NiheData.x0
           << NiheData.y0 << strEgmFile;
        if (m_byFlag >= 1) ar << strElipName << bSthAziSys << bNorth << bEast;
    } else {
        int version = 0;
        ar >> version >> Encrypt >> strName >> dA >> dF >> dN0 >> dE0 >> dM >> dMapHigh >> strBm >> strB0 >>
            strL0 >> uSevenPar >> dDx >> dDy >> dDz >> dEx >> dEy >> dEz >> dK >> bHorAdj >> dOrgx >> dOrgy >>
            dTransx >> dTransy >> dCa >> dCk >> bVerAdj >> NiheData.a0 >> NiheData.a1 >> NiheData.a2 >>
            NiheData.x0 >> NiheData.y0 >> strEgmFile;
        (void)version;
        if (m_byFlag >= 1) ar >> strElipName >> bSthAziSys >> bNorth >> bEast;
    }
}

namespace {
CString DatumsFile(const CString& folder) {
    CString path = folder;
    std::wstring& s = path.str();
    if (!s.empty() && s.back() != L'/' && s.back() != L'\\') s += L'/';
    s += L"Datums.ini";
    return path;
}
}  // namespace

BOOL CDatum::bGetDatumArray(const CString& folder, CMyObArray& list) {
    CFile file;
    if (!file.Open(DatumsFile(folder), CFile::modeRead)) return FALSE;
    std::vector<std::unique_ptr<CDatum>> read;
    try {
        CArchive ar(&file, CArchive::load);
        int count = 0;
        ar >> count;
        if (count <= 0) return FALSE;
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<CDatum>();
            d->Serialize(ar);
            read.push_back(std::move(d));
        }
    } catch (const CArchiveException&) {
        return FALSE;  // a damaged file adds nothing
    }
    for (auto& d : read) list.Add(d.release());
    return TRUE;
}

BOOL CDatum::bSaveDatumArray(const CString& folder, const CMyObArray& list) {
    std::vector<CDatum*> systems;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (auto* d = dynamic_cast<CDatum*>(list.GetAt(i))) systems.push_back(d);
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << static_cast<int>(systems.size());
        for (CDatum* d : systems) d->Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE>& bytes = mem.Data();
    return kvWriteFileAtomically(DatumsFile(folder), std::string(bytes.begin(), bytes.end())) ? TRUE : FALSE;
}
