// CWorkModeParam: how the receiver works in this job: as rover, base or static
// recorder, over which correction link and format, with which elevation mask
// and recording interval.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/comm/receivercodes.h"
#include "kvrtk/platform/comm/textform.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CWorkModeParam : public CObject {
    DECLARE_SERIAL(CWorkModeParam)
public:
    enum WorkMode { modeRover = 0, modeBase = 1, modeStatic = 2 };

    CWorkModeParam();
    CWorkModeParam(const CWorkModeParam& other) = default;
    CWorkModeParam& operator=(const CWorkModeParam& other) = default;
    ~CWorkModeParam() override = default;

    // Defaults: rover, internal radio, RTCM 3.x, 10 degree mask, 1 s interval, auto start on.
    void vInit();
    BOOL operator==(const CWorkModeParam& o) const;
    BOOL operator!=(const CWorkModeParam& o) const { return operator==(o) ? FALSE : TRUE; }

    // Archive form: 32-bit version 1, 32-bit work mode, data link, correction
    // format, float elevation mask, double recording interval, byte auto start.
    // A short archive throws CArchiveException and changes nothing.
    void Serialize(CArchive& ar) override;

    // Labelled text form (labels by language, CR LF line ends); the reader
    // takes any language and fails (FALSE, nothing changed) on another
    // version, a short input or a value that is not a number.
    void vWriteText(const KvLineWriter& out, int lang) const;
    void vWriteText(const KvLineWriter& out) const;
    BOOL bReadText(const KvLineReader& in);
    void vWriteFile(CStdioFileCe& file) const { vWriteText(kvLineWriterOf(file)); }
    BOOL bReadFile(CStdioFileCe& file) { return bReadText(kvLineReaderOf(file)); }

    int nWorkMode;           // WorkMode
    int nDataLink;           // kvcomm::DataLink
    int nDiffFormat;         // kvcomm::DiffFormat
    float fElevMask;         // degrees
    double dRecordInterval;  // seconds between recorded epochs
    BYTE bAutoStart;         // 1: start the receiver in this mode on power-up
};

KVRTK_API_END
