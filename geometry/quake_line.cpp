// CQuakLine: a line read from a quake-line file, with the named points that
// the file lists after it.
#include <cmath>

#include "kvrtk/platform/base/numedit.h"
#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/geometry.h"

IMPLEMENT_SERIAL(CQuakLine, CLineArray, VERSIONABLE_SCHEMA | 1)

namespace {

bool bTriple(const CSentence& s, int first, XYH& p) {
    return s.bGetNumber(first, p.x) && s.bGetNumber(first + 1, p.y) && s.bGetNumber(first + 2, p.h);
}

}  // namespace

CQuakLine::CQuakLine() = default;

CQuakLine::~CQuakLine() { m_PtArray.RemoveAll(); }

int CQuakLine::bImport(CString path) {
    CStdioFileCe file;
    if (!file.Open(path, "rt", 0)) return FALSE;
    CString text;
    if (!file.ReadString(text)) return FALSE;  // an empty file
    const CSentence head(text);
    if (head.GetNumberOfDataFields() != 7) return FALSE;
    const int type = head.Integer(1);
    if (type != 1 && type != 2) return FALSE;
    // The whole first line is checked before the line changes, so that a bad
    // file leaves the line as it was.
    XYH start, end;
    double length = 0;
    if (!bTriple(head, 2, start)) return FALSE;
    if (type == 1 ? !bTriple(head, 5, end) : !head.bGetNumber(6, length)) return FALSE;
    m_strName = head.Field(0);
    vSetLineType(static_cast<unsigned char>(type));
    m_StartPt.m_GPSPoint.XYHSet(start);
    if (type == 1) {
        pGetEndPt()->m_GPSPoint.XYHSet(end);
    } else {
        AngLenPar* p = pGetAngLenPar();
        p->dAzimuth = CNumEdit::dGetValueR(head.Field(5));
        p->dLength = length;
        p->dElevation = CNumEdit::dGetValueR(head.Field(7));
    }
    m_PtArray.RemoveAll();
    while (file.ReadString(text)) {
        const CSentence s(text);
        if (s.GetNumberOfDataFields() != 3) continue;
        XYHPT pt;
        if (!bTriple(s, 1, pt)) continue;
        pt.strName = s.Field(0);
        m_PtArray.Add(pt);
    }
    file.Close();
    return TRUE;
}
