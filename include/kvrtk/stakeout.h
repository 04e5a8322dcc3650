// Stakeout: the persistent option records of the point, line and route
// stakeout screens (the job archive carries them).
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

// Options of the point stakeout screen.
class CStakePtOption : public CObject {
    DECLARE_SERIAL(CStakePtOption)
public:
    // Bits of the first flag byte.
    enum : BYTE {
        kCheck = 0x01, kPtName = 0x02, kPtCode = 0x04, kSaveError = 0x08,
        kDisCircle = 0x10, kDisLine = 0x20, kDisAngle = 0x40, kDisTrace = 0x80
    };
    // Bits of the second flag byte.
    enum : BYTE { kNorthDir = 0x01, kCenter = 0x02, kStakeNext = 0x04 };

    CStakePtOption();
    // Restores every default but the grid coordinate.
    void vInit();
    void Serialize(CArchive& ar) override;

    // Setters take BOOL (non-zero sets); the text setters set the flag when the
    // upper-cased text equals "TRUE" and clear it otherwise.
    void vSetCheck(BOOL on);
    void vSetCheck(CString text);
    BOOL bGetCheck() const;
    bool bGetCheck1() const;
    void vSetPtName(BOOL on);
    BOOL bGetPtName() const;
    bool bGetPtName1() const;
    void vSetPtCode(BOOL on);
    BOOL bGetPTCode() const;
    bool bGetPTCode1() const;
    void vSetSaveError(BOOL on);
    void vSetSaveError(CString text);
    BOOL bGetSaveError() const;
    bool bGetSaveError1() const;
    void vSetDisCircle(BOOL on);
    void vSetDisCircle(CString text);
    BOOL bGetDisCircle() const;     // enables the close-range view
    bool bGetDisCircle1() const;
    void vSetDisLine(BOOL on);
    void vSetDisLine(CString text);
    BOOL bGetDisLine() const;       // line from the position to the target
    bool bGetDisLine1() const;
    void vSetDisAngle(BOOL on);
    void vSetDisAngle(CString text);
    BOOL bGetDisAngle() const;      // azimuth text line
    bool bGetDisAngle1() const;
    void vSetDisTrace(BOOL on);
    void vSetDisTrace(CString text);
    BOOL bGetDisTrace() const;      // walked trace
    bool bGetDisTrace1() const;
    void vSetNorthDir(BOOL on);
    BOOL bGetNorthDir() const;      // north up; off turns the view with the heading
    bool bGetNorthDir1() const;
    void vSetCenter(BOOL on);
    void vSetCenter(CString text);
    BOOL bGetCenter() const;        // keep the target in view
    bool bGetCenter1() const;
    void vSetStakeNext(BOOL on);
    void vSetStakeNext(CString text);
    BOOL bGetStakeNext() const;

    double m_dLength;        // metres, default 0.02; the application's
    int m_nDisplay[4];       // display words: [1] elevation line, [2] coordinate lines, [3] time line
    CString m_strText;       // not saved
    XYH m_xyh;               // not saved
    int m_nValue;            // not saved
    BYTE m_byFlag1;          // default 0xFD
    BYTE m_byFlag2;          // default 0x07
};

// Options of the line stakeout screen (and the reference-line screen's flags).
class CStakeLineOption : public CObject {
    DECLARE_SERIAL(CStakeLineOption)
public:
    enum : BYTE {
        kCheck = 0x01, kPtCode = 0x02, kSaveError = 0x04, kDisStation = 0x08,
        kNorth = 0x10, kDisCurPos = 0x20, kDisCircle = 0x40, kDisTrace = 0x80
    };
    enum : BYTE {
        kRefNorth = 0x01, kRefDisCurPos = 0x02, kRefTrace = 0x04, kRefVertical = 0x08,
        kRefSaveError = 0x10, kDisName = 0x20
    };

    CStakeLineOption();
    void vInit();
    void Serialize(CArchive& ar) override;

    void vSetCheck(BOOL on);
    void vSetCheck(CString text);
    BOOL bGetCheck() const;
    bool bGetCheck1() const;
    void vSetPtCode(BOOL on);
    BOOL bGetPTCode() const;
    bool bGetPTCode1() const;
    void vSetSaveError(BOOL on);
    void vSetSaveError(CString text);
    BOOL bGetSaveError() const;
    bool bGetSaveError1() const;
    void vSetDisStation(BOOL on);
    void vSetDisStation(CString text);
    BOOL bGetIsDisStation() const;  // draw the line with its station labels
    bool bGetIsDisStation1() const;
    void vSetLineDIR(BOOL on);
    void vSetLineDIR(CString text);
    BOOL bIsNorth() const;          // north up; off turns the line up the screen
    bool bIsNorth1() const;
    void vSetDisCurPos(BOOL on);
    void vSetDisCurPos(CString text);
    BOOL bDisCurPos() const;        // keep the current position in view
    bool bDisCurPos1() const;
    void vSetDisCircle(BOOL on);
    BOOL bGetDisCircle() const;     // on: the close-range view is not used
    void vSetDisTrace(BOOL on);
    void vSetDisTrace(CString text);
    BOOL bGetDisTrace() const;
    bool bGetDisTrace1() const;
    void vSetRefLineDIR(BOOL on);
    BOOL bIsRefNorth() const;
    bool bIsRefNorth1() const;
    void vSetRefDisCurPos(BOOL on);
    BOOL bDisRefCurPos() const;
    bool bDisRefCurPos1() const;
    void vSetDisRefTrace(BOOL on);
    BOOL bDisRefTrace() const;
    bool bDisRefTrace1() const;
    void vSetRefVertical(BOOL on);
    BOOL bDisRefVertical() const;
    bool bDisRefVertical1() const;
    void vSetRefSaveError(BOOL on);
    BOOL bGetRefSaveError() const;
    bool bGetRefSaveError1() const;
    void vSetDisName(BOOL on);
    bool bGetDisName() const;

    double m_dLength;        // metres, default 0.02; the application's
    BYTE m_byFlag1;          // default 0x65
    BYTE m_byFlag2;          // default 0x0B
};

// Options of the power-line route screen.
class CStakeDLOption : public CObject {
    DECLARE_SERIAL(CStakeDLOption)
public:
    enum : BYTE {
        kDisCurPos = 0x01, kDisGuide = 0x02, kNorth = 0x04, kDisTrace = 0x08,
        kDisLine = 0x10, kDisOther = 0x20, kDisName = 0x40
    };

    CStakeDLOption();
    void vInit();
    void Serialize(CArchive& ar) override;

    void vSetDisCurPos(BOOL on);
    BOOL bDisCurPos() const;        // x, y, h of the current position in the text block
    bool bDisCurPos01() const;
    void vSetDisCurPos1(BOOL on);
    BOOL bDisCurPos1() const;       // segment guidance in the text block
    bool bDisCurPos11() const;
    void vSetDLDIR(BOOL on);
    BOOL bIsNorth() const;          // north up; off turns the view along the segment
    bool bIsNorth1() const;
    void vSetDisTrace(BOOL on);
    BOOL bGetDisTrace() const;
    bool bGetDisTrace1() const;
    void vSetDisLine(BOOL on);
    BOOL bGetDisLine() const;       // dashed guide lines
    bool bGetDisLine1() const;
    void vSetDisOther(BOOL on);
    BOOL bDisOther() const;         // route points that are not piles
    bool bDisOther1() const;
    void vSetDisNam(BOOL on);
    BOOL bDisName() const;          // point names
    bool bDisName1() const;

    double m_dTolerance;     // metres, default 0.02
    BYTE m_byFlags;          // default 0x36
};
#include "kvrtk/stakeout/stake_points.h"
#include "kvrtk/stakeout/stake_line_par.h"
#include "kvrtk/stakeout/stake_hor_pt_parment.h"
#include "kvrtk/stakeout/stake_guidance.h"
#include "kvrtk/stakeout/stake_window.h"
#include "kvrtk/stakeout/stake_pt_chart.h"
#include "kvrtk/stakeout/stake_line_graph.h"
#include "kvrtk/stakeout/stake_line_lib_graph.h"
#include "kvrtk/stakeout/stake_ref_line_graph.h"
#include "kvrtk/stakeout/stake_graph_option.h"
#include "kvrtk/stakeout/stake_graph.h"

KVRTK_API_END
