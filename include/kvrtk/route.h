// Power-line route survey: the route window CDaoHengGraph and the crossing
// records of the route screen.
//
// A route is the list of route points (named grid points) in the order they
// were measured or read. The piles (tower positions) are the route points
// whose names follow the pile rule, kept in route order; the crew works on
// one pile segment at a time (back pile B, forward pile F). Mileage is the
// running slope distance along the piles; guidance is given relative to the
// line B-F. The route leaves the job in the two formats of the power-line
// design software: the DaoHeng profile (".org", ".txt", ".ind") and the SiWei
// coordinate and profile description (".dat", ".med").
//
// Names: a pile has 1 to 4 characters ("J12"); a feature point is
// head "-" tail where the tail is a three-character sequence, a feature
// letter and a number ("J04-001v3512": crossing 35 kV, 12 m high); a tail
// starting with "z" is a straight-line pile between turning piles.
//
// The route texts (messages, guidance, exported labels) exist only in
// Chinese. Messages go through the message-box sink with the caption "提示".
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

#include "kvrtk/platform/base/mygraph.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CRTKDoc;
class CGPSPoints;

// ---- crossing records of the route screen -----------------------------------
// Plain records that the application fills for crossed houses, power lines and
// roads; the library keeps and copies them but computes nothing from them.

class CStakeDHHouse {
public:
    CStakeDHHouse() = default;
    CStakeDHHouse(const CStakeDHHouse& other);
    CStakeDHHouse& operator=(const CStakeDHHouse& other);
    // Sets the flag, a and b and clears the last byte; a flag of 0 also
    // creates the optional value (replacing an earlier one) holding `value`.
    void vSetVal(BYTE flag, int value, int a, int b);

    BYTE m_byFlag = 1;
    std::unique_ptr<int> m_pValue;  // owned, absent by default
    int m_nA = 5;
    int m_nB = 0;
    BYTE m_byLast = 0;
};

class CStakeDHPower {
public:
    BYTE m_byA = 0;
    BYTE m_byB = 8;
};

class CStakeDHGL {
public:
    // First byte a, second b, fourth c, third 0.
    void vSetVal(BYTE a, BYTE b, BYTE c);

    BYTE m_by[4] = {1, 3, 0, 0};
};

// ---- the route window -------------------------------------------------------

// Numbers of the segment guidance for one position (see CDaoHengGraph::Redraw).
struct stDHGuidance {
    BOOL bSegment = FALSE;     // a segment B-F is chosen
    double dToLine = 0.0;      // horizontal distance from the line B-F, metres
    double dToBack = 0.0;      // horizontal distance to B
    double dToForward = 0.0;   // horizontal distance to F
    double dAngle = 0.0;       // azimuth B->F minus azimuth B->C, radians in [-π, π); positive: 左偏
    double dAlong = 0.0;       // signed distance from B to the foot along B->F
    double dMileage = 0.0;     // mileage base + dAlong
    XYH foot;                  // foot of the perpendicular on the line B-F
    BOOL bBeep = FALSE;        // within the option's tolerance of the line
    CString strText;           // the text block, lines ending in "\r\n"
    CString strState;          // the closing state message
    COLORREF crState = 0;      // its colour
};

// The route window. Its computations (route, piles, segment, mileage,
// guidance, exports) work without a window; once created (CMyGraph::Create)
// it draws the route, the segment guidance and the text block, and a tap
// with the right button shows the tip of the nearest route point.
class CDaoHengGraph : public CMyGraph {
public:
    explicit CDaoHengGraph(CRTKDoc* doc = nullptr);
    ~CDaoHengGraph() override;
    CDaoHengGraph(const CDaoHengGraph&) = delete;
    CDaoHengGraph& operator=(const CDaoHengGraph&) = delete;

    void vSetDoc(CRTKDoc* doc) { m_pDoc = doc; }
    CRTKDoc* pGetDoc() const { return m_pDoc; }

    // ---- route points
    // Route points from the job: every point whose code, upper-cased, is
    // "POWER" or "DAOHENG" and whose grid coordinate can be obtained; names
    // shorter than 5 characters are piles. Null leaves the route empty.
    void vReadDHPTArray(CGPSPoints* points);
    // Route points from a route point file: "x,y,h,name[,note1,remark,note2]"
    // per line. With keep 0 the route points are emptied first; the piles and
    // the texts are always rebuilt. A repeated name is reported and skipped; a
    // line without a name or with x, y or h that is not a finite number is
    // skipped and all such lines are reported in one message. A file that
    // cannot be opened leaves everything unchanged (bLastReadOk() FALSE).
    void vReadDHPTArray(LPCTSTR path, int keep);
    BOOL bLastReadOk() const { return m_bReadOk; }

    // Pile name: 1 to 4 characters, first "J" or "j", no letter after it.
    static BOOL IsStake(const CString& name);
    // A route point of that name (case ignored) exists.
    BOOL bExistPnt(const CString& name) const;
    // Number of the last pile (J12 gives 12); -1 without piles.
    int nGetStakeNO() const;
    // Next free feature numbers of a pile: nSeq for "J04-nnn..." names of
    // that pile, nZ for "-z" straight-line piles across the whole route.
    void vGetNO(const CString& pile, int& nZ, int& nSeq) const;

    // ---- pile segment
    // After a load: when no segment is named in the document, walks the short
    // names so that the segment ends as the last two of them.
    void vGetZhuang();
    // Moves the segment: advance 0 makes `pile` a provisional forward pile;
    // otherwise the forward pile is taken over as back pile (when it was
    // reached) and `pile` becomes the forward and last pile.
    void vSetZhuang(const XYHPT& pile, int advance);
    // Chooses the segment by pile names (exact); FALSE and nothing changed
    // when either is not a pile.
    BOOL bSetZhuang(const CString& back, const CString& forward);
    const XYHPT* pGetBackZhuang() const { return m_pBackZhuang.get(); }
    const XYHPT* pGetForwardZhuang() const { return m_pForwardZhuang.get(); }
    const XYHPT* pGetLastZhuang() const { return m_pLastZhuang.get(); }

    // ---- mileage
    // Slope distance along the piles up to the pile of that name (case
    // ignored); an unknown name is reported and gives the whole route length.
    double fCalCurMileageBase(const CString& name) const;
    double fGetCurrentMileage(double distance) const { return m_dMileageBase + distance; }
    double dGetMileageBase() const { return m_dMileageBase; }

    // ---- position and guidance
    void SetCurPos(double x, double y, double h);
    const XYH* pGetCurPos() const { return m_pCurPos.get(); }
    // Guidance state: -1 position not fixed, 0 not on the segment, 2 pile
    // changed (the mileage base is then taken again from the back pile).
    void vSetState(int state) { m_nState = state; }
    int nGetState() const { return m_nState; }
    // The guidance of the current position against the current segment;
    // beeps when the position is within the tolerance of the line.
    stDHGuidance Guidance();
    // Refreshes the guidance and, when the window exists, draws it (with a
    // fresh range over the whole route when `all` is non-zero).
    void Redraw(int all) override;
    // Range over every route point and the current position.
    BOOL bGetAllRange() override;
    // The route, the guidance, the text block, scale and compass on `dc`.
    void DrawDaoHeng(CDC* dc);
    // The tip shown by the last right-button tap (empty: none).
    const CString& strGetTip() const { return m_strTip; }
    const stDHGuidance& GetLastGuidance() const { return m_Guidance; }

    // Tip of the route point nearest to a tapped grid position, given the
    // ground size of one pixel (metres) and the view's turn (radians, the
    // screen's up direction as an azimuth): within 11 pixels on both screen
    // axes and 10 m on the ground. FALSE when no route point qualifies.
    BOOL bGetTipText(double x, double y, double metresPerPixel, double viewAzimuth, CString& text) const;

    // Fourth corner of a house from three corners: P1 + (P3 - P2); (x3, y1)
    // when P1 and P2 share x.
    static void vCalRect4thPnt(const XYH& p1, const XYH& p2, const XYH& p3, double& x4, double& y4);

    // ---- turning angles of the exports (results as d.mmss numbers)
    // Angle at the previous pile (x1, y1) between the pile line towards the
    // next pile (x2, y2) and the point (x, y): 180 on the line, 180 - a on the
    // left, 180 + a on the right, offsets up to `minOffset` count as on the
    // line (1.0 m in sum1, 0.3 m in sum). `distance` receives the horizontal
    // distance of the point from the previous pile.
    static double sum1(double x1, double y1, double x2, double y2, double x, double y, double& distance);
    static double sum(double x1, double y1, double x2, double y2, double x, double y, double& distance);
    // Turning angle at pile 2 of three piles (deflection from the straight
    // line, d.mmss); returns the side: 1 left, 2 right (straight counts as left).
    static int nsum2(double x1, double y1, double x2, double y2, double x3, double y3, double& angle);

    // ---- exports (route texts in UTF-8). The base name is the path without
    // the extension of its last part. Both need at least two piles; a failure
    // is shown through the message sink and leaves earlier files in place.
    void vExport(LPCTSTR path, int firstRecord);
    void vExportSiWei(LPCTSTR path);
    BOOL bLastExportOk() const { return m_bExportOk; }

    // ---- route data
    const std::vector<XYHPT>& GetDHPtArray() const { return m_DHPtArray; }
    const std::vector<XYHPT>& GetZhuangArray() const { return m_ZhuangArray; }
    const std::vector<CString>& GetRemarks() const { return m_strRemarks; }
    const std::vector<CString>& GetNotes() const { return m_strNotes; }
    const std::vector<XYH>& GetTrace() const { return m_Trace; }
    BYTE byGetLoaded() const { return m_byLoaded; }

    // Export settings: annotation switch (".ind" written when non-zero) and
    // the row offsets of remark and note annotations.
    int m_nAnnotate = 0;
    int m_nRemarkRow = -90;
    int m_nNoteRow = -100;

protected:
    void OnRButtonDown(UINT flags, CPoint pt) override;
    // Drawing pieces of DrawDaoHeng.
    BOOL bDrawStakeLine(CDC* dc);
    void vDrawDHPt(CDC* dc, const XYHPT& pile);
    void vDrawSinglePnt(CDC* dc, const XYHPT& point);
    void vDrawGL(CDC* dc, const XYHPT& point);
    void vDrawTang(CDC* dc, const XYHPT& point);
    void vDrawRidge(CDC* dc, const XYHPT& point);
    void vDrawFang(CDC* dc, const XYH& p1, const XYH& p2, const XYH& p3);
    // A house measured at five corners (an L-shaped or cut-off outline).
    void vDrawFang_5Pnts(CDC* dc, const XYH corners[5]);
    void vDrawName(CDC* dc, const XYHPT& point);
    void vDrawTrace(CDC* dc);
    void vDrawGuide(CDC* dc);
    void vDrawTextBlock(CDC* dc);
    void vDrawTip(CDC* dc);
    static void vDrawDashLine(CDC* dc, CPoint from, CPoint to, COLORREF colour);

    const CStakeDLOption* pGetOption() const;
    void vClearRoute();
    void vAddRoutePoint(const XYHPT& point);
    double dTolerance() const;

    CRTKDoc* m_pDoc = nullptr;
    int m_nState = -1;
    double m_dMileageBase = 0.0;
    std::vector<XYHPT> m_DHPtArray;
    std::vector<XYHPT> m_ZhuangArray;
    std::vector<CString> m_strRemarks;
    std::vector<CString> m_strNotes;
    BYTE m_byLoaded = 0;
    std::unique_ptr<XYH> m_pCurPos;
    std::unique_ptr<XYHPT> m_pBackZhuang, m_pForwardZhuang, m_pLastZhuang;
    std::vector<XYH> m_Trace;
    stDHGuidance m_Guidance;
    BOOL m_bExportOk = FALSE;

private:
    std::unordered_set<std::wstring> m_names;  // upper-cased route point names
    CString m_strMileageOf;                    // back pile the mileage base belongs to
    CString m_strTip;
    CPoint m_ptTip;
    size_t m_nDrawPile = 0;  // piles passed while drawing the route points
    BOOL m_bReadOk = FALSE;
};

KVRTK_API_END
