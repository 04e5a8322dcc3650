// CRoverConfig: the set-up of the rover receiver: the corrections it expects,
// its radio settings, the solution rate and the quality a point needs before
// it may be stored.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/comm/receivercodes.h"
#include "kvrtk/platform/comm/textform.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CRoverConfig : public CObject {
    DECLARE_SERIAL(CRoverConfig)
public:
    enum FixRequired { fixAny = 0, fixFloat = 1, fixFixed = 2 };

    CRoverConfig();
    CRoverConfig(const CRoverConfig& other) = default;
    CRoverConfig& operator=(const CRoverConfig& other) = default;
    ~CRoverConfig() override = default;

    // Defaults: RTCM 3.x, 10 degree mask, channel 1, 19200 baud, 1 Hz,
    // fixed solution required, PDOP limit 6, 0.05 m horizontal and 0.10 m
    // vertical precision limits.
    void vInit();
    BOOL operator==(const CRoverConfig& o) const;
    BOOL operator!=(const CRoverConfig& o) const { return operator==(o) ? FALSE : TRUE; }

    // Archive form: 32-bit version 1, 32-bit correction format, float
    // elevation mask, 32-bit radio channel, baud rate, solution rate and fix
    // required, floats PDOP limit, horizontal and vertical limits. A short
    // archive throws and changes nothing.
    void Serialize(CArchive& ar) override;

    // Labelled text form; see CWorkModeParam.
    void vWriteText(const KvLineWriter& out, int lang) const;
    void vWriteText(const KvLineWriter& out) const;
    BOOL bReadText(const KvLineReader& in);
    void vWriteFile(CStdioFileCe& file) const { vWriteText(kvLineWriterOf(file)); }
    BOOL bReadFile(CStdioFileCe& file) { return bReadText(kvLineReaderOf(file)); }

    int nDiffFormat;     // kvcomm::DiffFormat
    float fElevMask;     // degrees
    int nRadioChannel;
    int nBaudRate;
    int nSolutionRate;   // solutions per second
    int nFixRequired;    // FixRequired
    float fPdopLimit;
    float fHrmsLimit;    // metres
    float fVrmsLimit;    // metres
};

KVRTK_API_END
