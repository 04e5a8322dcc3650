#include "kvrtk/platform/comm/roverconfig.h"

#include "kvrtk/platform/comm/commlang.h"

IMPLEMENT_SERIAL(CRoverConfig, CObject, VERSIONABLE_SCHEMA | 1)

CRoverConfig::CRoverConfig() { vInit(); }

void CRoverConfig::vInit() {
    nDiffFormat = kvcomm::diffRtcm3;
    fElevMask = 10.0f;
    nRadioChannel = 1;
    nBaudRate = 19200;
    nSolutionRate = 1;
    nFixRequired = fixFixed;
    fPdopLimit = 6.0f;
    fHrmsLimit = 0.05f;
    fVrmsLimit = 0.10f;
}

BOOL CRoverConfig::operator==(const CRoverConfig& o) const {
    return nDiffFormat == o.nDiffFormat && fElevMask == o.fElevMask && nRadioChannel == o.nRadioChannel &&
                   nBaudRate == o.nBaudRate && nSolutionRate == o.nSolutionRate &&
                   nFixRequired == o.nFixRequired && fPdopLimit == o.fPdopLimit && fHrmsLimit == o.fHrmsLimit &&
                   fVrmsLimit == o.fVrmsLimit
               ? TRUE
               : FALSE;
}

void CRoverConfig::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(1) << nDiffFormat << fElevMask << nRadioChannel << nBaudRate << nSolutionRate
           << nFixRequired << fPdopLimit << fHrmsLimit << fVrmsLimit;
        return;
    }
    int version = 0;
    CRoverConfig r;
    ar >> version >> r.nDiffFormat >> r.fElevMask >> r.nRadioChannel >> r.nBaudRate >> r.nSolutionRate >>
        r.nFixRequired >> r.fPdopLimit >> r.fHrmsLimit >> r.fVrmsLimit;
    *this = r;
}

void CRoverConfig::vWriteText(const KvLineWriter& out) const { vWriteText(out, kvCommGetLang()); }

void CRoverConfig::vWriteText(const KvLineWriter& out, int lang) const {
    using namespace kvcomm;
    WriteLabel(out, kvCommLabel(lang, L"Rover option version:", L"流動站選項版本:", L"流动站选项版本:"));
    WriteInt(out, 1);
    WriteLabel(out, kvCommLabel(lang, L"Differential format:", L"差分格式:", L"差分格式:"));
    WriteInt(out, nDiffFormat);
    WriteLabel(out, kvCommLabel(lang, L"Elevation mask:", L"截止高度角:", L"截止高度角:"));
    WriteFloat(out, fElevMask);
    WriteLabel(out, kvCommLabel(lang, L"Radio channel:", L"電台頻道:", L"电台频道:"));
    WriteInt(out, nRadioChannel);
    WriteLabel(out, kvCommLabel(lang, L"Baud rate:", L"波特率:", L"波特率:"));
    WriteInt(out, nBaudRate);
    WriteLabel(out, kvCommLabel(lang, L"Solution rate (Hz):", L"解算頻率(Hz):", L"解算频率(Hz):"));
    WriteInt(out, nSolutionRate);
    WriteLabel(out, kvCommLabel(lang, L"Solution required:", L"解類型要求:", L"解类型要求:"));
    WriteInt(out, nFixRequired);
    WriteLabel(out, kvCommLabel(lang, L"PDOP limit:", L"PDOP限值:", L"PDOP限值:"));
    WriteFloat(out, fPdopLimit);
    WriteLabel(out, kvCommLabel(lang, L"Horizontal precision limit:", L"平面精度限值:", L"平面精度限值:"));
    WriteFloat(out, fHrmsLimit);
    WriteLabel(out, kvCommLabel(lang, L"Vertical precision limit:", L"高程精度限值:", L"高程精度限值:"));
    WriteFloat(out, fVrmsLimit);
}

BOOL CRoverConfig::bReadText(const KvLineReader& in) {
    using namespace kvcomm;
    int version = 0;
    CRoverConfig r;
    if (!ReadLabelledInt(in, version) || version != 1) return FALSE;
    if (!ReadLabelledInt(in, r.nDiffFormat) || !ReadLabelledFloat(in, r.fElevMask) ||
        !ReadLabelledInt(in, r.nRadioChannel) || !ReadLabelledInt(in, r.nBaudRate) ||
        !ReadLabelledInt(in, r.nSolutionRate) || !ReadLabelledInt(in, r.nFixRequired) ||
        !ReadLabelledFloat(in, r.fPdopLimit) || !ReadLabelledFloat(in, r.fHrmsLimit) ||
        !ReadLabelledFloat(in, r.fVrmsLimit))
        return FALSE;
    *this = r;
    return TRUE;
}
