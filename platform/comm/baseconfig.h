// CBaseConfig: the set-up of the base receiver: its station ID, how it
// starts (from its own single-point position or from a known position), the
// known WGS-84 position, what it broadcasts and over which radio settings.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/comm/receivercodes.h"
#include "kvrtk/platform/comm/textform.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CBaseConfig : public CObject {
    DECLARE_SERIAL(CBaseConfig)
public:
    enum StartMode { startSinglePoint = 0, startKnownPoint = 1, startLastPosition = 2 };

    CBaseConfig();
    CBaseConfig(const CBaseConfig& other) = default;
    CBaseConfig& operator=(const CBaseConfig& other) = default;
    ~CBaseConfig() override = default;

    // Defaults: ID "0001", single-point start, zero position, RTCM 3.x every
    // second, 10 degree mask, channel 1, low power, 19200 baud, PDOP limit 3.
    void vInit();
    BOOL operator==(const CBaseConfig& o) const;
    BOOL operator!=(const CBaseConfig& o) const { return operator==(o) ? FALSE : TRUE; }

    // Archive form: 32-bit version 1, station ID, 32-bit start mode, doubles
    // latitude, longitude, height, 32-bit correction format and broadcast
    // interval, float elevation mask, 32-bit radio channel, radio power and
    // baud rate, float PDOP limit. A short archive throws and changes nothing.
    void Serialize(CArchive& ar) override;

    // Labelled text form; see CWorkModeParam.
    void vWriteText(const KvLineWriter& out, int lang) const;
    void vWriteText(const KvLineWriter& out) const;
    BOOL bReadText(const KvLineReader& in);
    void vWriteFile(CStdioFileCe& file) const { vWriteText(kvLineWriterOf(file)); }
    BOOL bReadFile(CStdioFileCe& file) { return bReadText(kvLineReaderOf(file)); }

    CString strBaseID;        // station ID broadcast with the corrections
    int nStartMode;           // StartMode
    double dLat;              // known position: WGS-84 latitude, radians
    double dLon;              // longitude, radians
    double dHeight;           // ellipsoidal height of the antenna phase centre, metres
    int nDiffFormat;          // kvcomm::DiffFormat
    int nBroadcastInterval;   // seconds between correction messages
    float fElevMask;          // degrees
    int nRadioChannel;
    int nRadioPower;          // 0 low, 1 high
    int nBaudRate;            // radio port, bits per second
    float fPdopLimit;         // the base does not start above this PDOP
};

KVRTK_API_END
