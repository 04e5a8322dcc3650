#include "kvrtk/platform/comm/workmodeparam.h"

#include "kvrtk/platform/comm/commlang.h"

IMPLEMENT_SERIAL(CWorkModeParam, CObject, VERSIONABLE_SCHEMA | 1)

CWorkModeParam::CWorkModeParam() { vInit(); }

void CWorkModeParam::vInit() {
    nWorkMode = modeRover;
    nDataLink = kvcomm::linkInternalRadio;
    nDiffFormat = kvcomm::diffRtcm3;
    fElevMask = 10.0f;
    dRecordInterval = 1.0;
    bAutoStart = 1;
}

BOOL CWorkModeParam::operator==(const CWorkModeParam& o) const {
    return nWorkMode == o.nWorkMode && nDataLink == o.nDataLink && nDiffFormat == o.nDiffFormat &&
                   fElevMask == o.fElevMask && dRecordInterval == o.dRecordInterval && bAutoStart == o.bAutoStart
               ? TRUE
               : FALSE;
}

void CWorkModeParam::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int>(1) << nWorkMode << nDataLink << nDiffFormat << fElevMask << dRecordInterval
           << bAutoStart;
        return;
    }
    int version = 0;
    CWorkModeParam r;
    ar >> version >> r.nWorkMode >> r.nDataLink >> r.nDiffFormat >> r.fElevMask >> r.dRecordInterval >>
        r.bAutoStart;
    *this = r;
}

void CWorkModeParam::vWriteText(const KvLineWriter& out) const { vWriteText(out, kvCommGetLang()); }

void CWorkModeParam::vWriteText(const KvLineWriter& out, int lang) const {
    using namespace kvcomm;
    WriteLabel(out, kvCommLabel(lang, L"Work mode version:", L"工作模式版本:", L"工作模式版本:"));
    WriteInt(out, 1);
    WriteLabel(out, kvCommLabel(lang, L"Work mode:", L"工作模式:", L"工作模式:"));
    WriteInt(out, nWorkMode);
    WriteLabel(out, kvCommLabel(lang, L"Data link:", L"數據鏈:", L"数据链:"));
    WriteInt(out, nDataLink);
    WriteLabel(out, kvCommLabel(lang, L"Differential format:", L"差分格式:", L"差分格式:"));
    WriteInt(out, nDiffFormat);
    WriteLabel(out, kvCommLabel(lang, L"Elevation mask:", L"截止高度角:", L"截止高度角:"));
    WriteFloat(out, fElevMask);
    WriteLabel(out, kvCommLabel(lang, L"Record interval (s):", L"記錄間隔(秒):", L"记录间隔(秒):"));
    WriteDouble(out, dRecordInterval);
    WriteLabel(out, kvCommLabel(lang, L"Auto start:", L"自動啟動:", L"自动启动:"));
    WriteInt(out, bAutoStart);
}

BOOL CWorkModeParam::bReadText(const KvLineReader& in) {
    using namespace kvcomm;
    int version = 0, autoStart = 0;
    CWorkModeParam r;
    if (!ReadLabelledInt(in, version) || version != 1) return FALSE;
    if (!ReadLabelledInt(in, r.nWorkMode) || !ReadLabelledInt(in, r.nDataLink) ||
        !ReadLabelledInt(in, r.nDiffFormat) || !ReadLabelledFloat(in, r.fElevMask) ||
        !ReadLabelledDouble(in, r.dRecordInterval) || !ReadLabelledInt(in, autoStart))
        return FALSE;
    r.bAutoStart = static_cast<BYTE>(autoStart);
    *this = r;
    return TRUE;
}
