#include "kvrtk/platform/comm/baseconfig.h"

#include "kvrtk/platform/comm/commlang.h"

IMPLEMENT_SERIAL(CBaseConfig, CObject, VERSIONABLE_SCHEMA | 1)

CBaseConfig::CBaseConfig() { vInit(); }

void CBaseConfig::vInit() {
    strBaseID = L"0001";
    nStartMode = startSinglePoint;
    dLat = dLon = dHeight = 0.0;
    nDiffFormat = kvcomm::diffRtcm3;
    nBroadcastInterval = 1;
    fElevMask = 10.0f;
    nRadioChannel = 1;
    nRadioPower = 0;
    nBaudRate = 19200;
    fPdopLimit = 3.0f;
}

BOOL CBaseConfig::operator==(const CBaseConfig& o) const {
    return strBaseID == o.strBaseID && nStartMode == o.nStartMode && dLat == o.dLat && dLon == o.dLon &&
                   dHeight == o.dHeight && nDiffFormat == o.nDiffFormat &&
                   nBroadcastInterval == o.nBroadcastInterval && fElevMask == o.fElevMask &&
                   nRadioChannel == o.nRadioChannel && nRadioPower == o.nRadioPower && nBaudRate == o.nBaudRate &&
                   fPdopLimit == o.fPdopLimit
               ? TRUE
               : FALSE;
}

void CBaseConfig::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(1) << strBaseID << nStartMode << dLat << dLon << dHeight << nDiffFormat
           << nBroadcastInterval << fElevMask << nRadioChannel << nRadioPower << nBaudRate << fPdopLimit;
        return;
    }
    int version = 0;
    CBaseConfig r;
    ar >> version >> r.strBaseID >> r.nStartMode >> r.dLat >> r.dLon >> r.dHeight >> r.nDiffFormat >>
        r.nBroadcastInterval >> r.fElevMask >> r.nRadioChannel >> r.nRadioPower >> r.nBaudRate >> r.fPdopLimit;
    *this = r;
}

void CBaseConfig::vWriteText(const KvLineWriter& out) const { vWriteText(out, kvCommGetLang()); }

void CBaseConfig::vWriteText(const KvLineWriter& out, int lang) const {
    using namespace kvcomm;
    WriteLabel(out, kvCommLabel(lang, L"Base option version:", L"基準站選項版本:", L"基准站选项版本:"));
    WriteInt(out, 1);
    WriteLabel(out, kvCommLabel(lang, L"Base ID:", L"基準站ID:", L"基准站ID:"));
    WriteValue(out, strBaseID);
    WriteLabel(out, kvCommLabel(lang, L"Start mode:", L"啟動方式:", L"启动方式:"));
    WriteInt(out, nStartMode);
    WriteLabel(out, kvCommLabel(lang, L"Latitude (rad):", L"緯度(弧度):", L"纬度(弧度):"));
    WriteDouble(out, dLat);
    WriteLabel(out, kvCommLabel(lang, L"Longitude (rad):", L"經度(弧度):", L"经度(弧度):"));
    WriteDouble(out, dLon);
    WriteLabel(out, kvCommLabel(lang, L"Height:", L"高程:", L"高程:"));
    WriteDouble(out, dHeight);
    WriteLabel(out, kvCommLabel(lang, L"Differential format:", L"差分格式:", L"差分格式:"));
    WriteInt(out, nDiffFormat);
    WriteLabel(out, kvCommLabel(lang, L"Broadcast interval (s):", L"發射間隔(秒):", L"发射间隔(秒):"));
    WriteInt(out, nBroadcastInterval);
    WriteLabel(out, kvCommLabel(lang, L"Elevation mask:", L"截止高度角:", L"截止高度角:"));
    WriteFloat(out, fElevMask);
    WriteLabel(out, kvCommLabel(lang, L"Radio channel:", L"電台頻道:", L"电台频道:"));
    WriteInt(out, nRadioChannel);
    WriteLabel(out, kvCommLabel(lang, L"Radio power:", L"電台功率:", L"电台功率:"));
    WriteInt(out, nRadioPower);
    WriteLabel(out, kvCommLabel(lang, L"Baud rate:", L"波特率:", L"波特率:"));
    WriteInt(out, nBaudRate);
    WriteLabel(out, kvCommLabel(lang, L"PDOP limit:", L"PDOP限值:", L"PDOP限值:"));
    WriteFloat(out, fPdopLimit);
}

BOOL CBaseConfig::bReadText(const KvLineReader& in) {
    using namespace kvcomm;
    int version = 0;
    CBaseConfig r;
    if (!ReadLabelledInt(in, version) || version != 1) return FALSE;
    if (!ReadLabelled(in, r.strBaseID) || !ReadLabelledInt(in, r.nStartMode) || !ReadLabelledDouble(in, r.dLat) ||
        !ReadLabelledDouble(in, r.dLon) || !ReadLabelledDouble(in, r.dHeight) ||
        !ReadLabelledInt(in, r.nDiffFormat) || !ReadLabelledInt(in, r.nBroadcastInterval) ||
        !ReadLabelledFloat(in, r.fElevMask) || !ReadLabelledInt(in, r.nRadioChannel) ||
        !ReadLabelledInt(in, r.nRadioPower) || !ReadLabelledInt(in, r.nBaudRate) ||
        !ReadLabelledFloat(in, r.fPdopLimit))
        return FALSE;
    *this = r;
    return TRUE;
}
