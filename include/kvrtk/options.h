// The survey option records of a job: topographic, rapid, continuous and
// observed-control points, and the network-RTK rover connection. The job
// document owns one of each; the host application edits their public fields
// and accessors. Each record stores itself in the job archive; all but the
// network-RTK record also have a labelled text form for the project file.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CStdioFileCe;

// Settings of ordinary topographic points.
class CTopoOption : public CObject {
    DECLARE_SERIAL(CTopoOption)
public:
    // Bits of the save flags.
    enum : BYTE {
        kAutoSave = 0x01, kSaveError = 0x02, kSaveTime = 0x04, kSavePDOP = 0x08,
        kSaveSatElev = 0x10, kOffsetWarning = 0x20, kSaveFix = 0x40, kSameName = 0x80
    };

    CTopoOption();
    void vInit();
    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file);
    // 1 on success, 0 when the version read is not 1 (the record is then unchanged).
    int bReadFile(CStdioFileCe& file);

    // Each flag: an integer setter (non-zero sets), a text setter ("TRUE" in any
    // case sets, anything else clears), a getter giving 0 or 1 and a bool getter.
    void vSetAutoSave(int on);
    void vSetAutoSave(CString text);
    int bGetAutoSave() const;
    bool bGetAutoSave1() const;
    void vSetSaveError(int on);
    void vSetSaveError(CString text);
    int bGetSaveError() const;
    bool bGetSaveError1() const;
    void vSetSaveTime(int on);
    void vSetSaveTime(CString text);
    int bGetSaveTime() const;
    bool bGetSaveTime1() const;
    void vSetSavePDOP(int on);
    void vSetSavePDOP(CString text);
    int bGetSavePDOP() const;
    bool bGetSavePDOP1() const;
    void vSetSaveSatElev(int on);
    void vSetSaveSatElev(CString text);
    int bGetSaveSatElev() const;
    bool bGetSaveSatElev1() const;
    void vSetOffsetWaring(int on);
    void vSetOffsetWaring(CString text);
    int bGetOffsetWarning() const;
    bool bGetOffsetWarning1() const;
    void vSetSaveFix(int on);
    int bGetSaveFix() const;
    void vSetSameName(int on);
    int bGetSameName() const;

    int m_nAutoStep;        // "Auto point step size"
    int m_nOccupyTime;      // "Occupation time", seconds
    double m_dVPrecision;   // vertical precision, metres
    double m_dHPrecision;   // horizontal precision, metres
    BYTE m_bySaveFlags;     // the bits above

private:
    void vSetFlag(BYTE bit, int on);
};

// Settings of rapid points.
class CRapidOption : public CObject {
    DECLARE_SERIAL(CRapidOption)
public:
    CRapidOption();
    void vInit();
    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file);
    int bReadFile(CStdioFileCe& file);

    double m_dVPrecision;   // metres
    double m_dHPrecision;   // metres
};

// Settings of continuous (automatic) points. Only the two tolerances appear in
// the text form; the other fields are the host application's and travel in the
// archive only, in this order.
class CContOption : public CObject {
    DECLARE_SERIAL(CContOption)
public:
    CContOption();
    void vInit();
    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file);
    int bReadFile(CStdioFileCe& file);

    double m_dHTolerance;   // metres
    double m_dVTolerance;   // metres
    BYTE m_byValue;
    int m_nValue1;
    int m_nValue2;
    double m_dValue1;
    double m_dValue2;
    double m_dValue3;
    CString m_strText1;
    CString m_strText2;
    double m_dValue4;
    double m_dValue5;
    CString m_strText3;
    CString m_strText4;
};

// Settings of observed control points.
class CObsCtrlOption : public CObject {
    DECLARE_SERIAL(CObsCtrlOption)
public:
    enum : BYTE { kAutoSave = 0x01, kSaveError = 0x02, kSaveTime = 0x04, kSavePDOP = 0x08, kSaveSatElev = 0x10 };

    CObsCtrlOption();
    void vInit();
    void Serialize(CArchive& ar) override;
    void vWriteFile(CStdioFileCe& file);
    int bReadFile(CStdioFileCe& file);

    void vSetAutoSave(int on);
    void vSetAutoSave(CString text);
    int bGetAutoSave() const;
    bool bGetAutoSave1() const;
    void vSetSaveError(int on);
    void vSetSaveError(CString text);
    int bGetSaveError() const;
    bool bGetSaveError1() const;
    void vSetSaveTime(int on);
    void vSetSaveTime(CString text);
    int bGetSaveTime() const;
    bool bGetSaveTime1() const;
    void vSetSavePDOP(int on);
    void vSetSavePDOP(CString text);
    int bGetSavePDOP() const;
    bool bGetSavePDOP1() const;
    void vSetSaveSatElev(int on);
    void vSetSaveSatElev(CString text);
    int bGetSaveSatElev() const;
    bool bGetSaveSatElev1() const;

    int m_nObsCount;        // "Observed NO."
    double m_dVPrecision;   // metres
    double m_dHPrecision;   // metres
    BYTE m_bySaveFlags;

private:
    void vSetFlag(BYTE bit, int on);
};

// The network-RTK rover connection. The meaning of its fields belongs to the
// host application; this record initialises, stores and reloads them. Strings
// A, B and C also live in the side file "InnerNet.ini" in the program folder:
// read when the record is initialised, written back when it is destroyed.
class CVRSRoverConfig : public CObject {
    DECLARE_SERIAL(CVRSRoverConfig)
public:
    CVRSRoverConfig();
    ~CVRSRoverConfig() override;
    CVRSRoverConfig(const CVRSRoverConfig&) = delete;
    CVRSRoverConfig& operator=(const CVRSRoverConfig&) = delete;

    // Defaults, then strings A, B and C from the side file when it can be read.
    void vInit();
    void Serialize(CArchive& ar) override;
    // Strings D, E, B, C, then P, Q and R, each on a line of its own.
    void vWriteFile(CStdioFileCe& file);
    // Reads strings D, E, B and C, skips the three numbers and resets P, Q and
    // R to their defaults. Always 1.
    int bGetFromFile(CStdioFileCe& file);

    // Replaces the side file with strings A, B and C; FALSE when it cannot be written.
    BOOL bSaveSideFile() const;
    // Full path of the side file.
    static CString strSideFilePath();

    CString m_strA;   // default "TJVRS-RTCM23"
    CString m_strB;
    CString m_strC;
    BYTE m_byP;       // default 0
    WORD m_wQ;        // default 5
    WORD m_wR;        // default 500
    BYTE m_byS;       // default 0
    int m_nT;         // default 0
    int m_nU;         // default 0, kept in memory only
    CString m_strD;
    CString m_strE;
};

KVRTK_API_END
