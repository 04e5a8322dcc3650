// CLineArray sentence form: one "@" line per line element in the line
// exchange file (15 fields for a two-point line, 13 for an angle-length line).
#include <cmath>

#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/geometry.h"

// After the "@" come name, code, type (1 or 2), start station, interval, the start point's name
// and code, then x, y, h. Next comes either the end point's name, code, x, y, h or the azimuth,
// length and elevation; bReadSentence reads the fields by these positions.
int CLineArray::bWriteSentenceFile(CStdioFileCe& file) const {
    const unsigned char type = uGetLineType();
    XYH s;
    bGetStartPt(s);
    CString text;
    // A two-point line without an end point writes nothing and still returns TRUE, like a line of
    // any other type.
    if (type == kTwoPoint && m_pEndPt) {
        const XYH e = m_pEndPt->m_GPSPoint.XYHGet();
        text.Format(L"@%s,%s,1,%.3f,%.3f,%s,%s,%.3f,%.3f,%.3f,%s,%s,%.3f,%.3f,%.3f\r\n", m_strName.GetString(),
                    m_strCode.GetString(), m_dStartStation, m_dInterval, m_StartPt.m_strName.GetString(),
                    m_StartPt.m_strCode.GetString(), s.x, s.y, s.h, m_pEndPt->m_strName.GetString(),
                    m_pEndPt->m_strCode.GetString(), e.x, e.y, e.h);
    } else if (type == kAngleLength) {
        const AngLenPar p = m_pAngLen ? *m_pAngLen : AngLenPar();
        // Azimuth and elevation go out as text from strAngleToDMS, which dAngleFromText reads
        // back: 90 degrees is written as 90.000000000 and read as pi/2 radians.
        text.Format(L"@%s,%s,2,%.3f,%.3f,%s,%s,%.3f,%.3f,%.3f,%s,%.3f,%s\r\n", m_strName.GetString(),
                    m_strCode.GetString(), m_dStartStation, m_dInterval, m_StartPt.m_strName.GetString(),
                    m_StartPt.m_strCode.GetString(), s.x, s.y, s.h, strAngleToDMS(p.dAzimuth).GetString(),
                    p.dLength, strAngleToDMS(p.dElevation).GetString());
    } else {
        return TRUE;  // a line without geometry has no sentence
    }
    file.WriteString(text);
    return TRUE;
}

int CLineArray::bReadSentence(CSentence& sentence) {
    m_strName = sentence.Field(0);
    m_strCode = sentence.Field(1);
    // The type is taken as a whole integer: 257 must not wrap to type 1.
    const int type = sentence.Integer(2);
    vSetLineType(static_cast<unsigned char>(type == 1 || type == 2 ? type : 0));
    double start = 0, interval = 0, x = 0, y = 0, h = 0;
    // A field that is not a number returns FALSE at once, and the name, code and type set above
    // stay changed.
    if (!sentence.bGetNumber(3, start) || !sentence.bGetNumber(4, interval)) return FALSE;
    m_dStartStation = start;
    m_dInterval = interval;
    m_StartPt.m_strName = sentence.Field(5);
    m_StartPt.m_strCode = sentence.Field(6);
    if (!sentence.bGetNumber(7, x) || !sentence.bGetNumber(8, y) || !sentence.bGetNumber(9, h))
        return FALSE;
    m_StartPt.m_GPSPoint.XYHSet(XYH(x, y, h));
    if (type == 1) {
        m_pEndPt->m_strName = sentence.Field(10);
        m_pEndPt->m_strCode = sentence.Field(11);
        if (!sentence.bGetNumber(12, x) || !sentence.bGetNumber(13, y) || !sentence.bGetNumber(14, h))
            return FALSE;
        m_pEndPt->m_GPSPoint.XYHSet(XYH(x, y, h));
        return TRUE;
    }
    if (type == 2) {
        double length = 0;
        // The length is checked before anything is stored, so a bad length leaves the angle-length
        // record as it was.
        if (!sentence.bGetNumber(11, length)) return FALSE;
        m_pAngLen->dAzimuth = dAngleFromText(sentence.Field(10));
        m_pAngLen->dLength = length;
        m_pAngLen->dElevation = dAngleFromText(sentence.Field(12));
        return TRUE;
    }
    // A type other than 1 or 2 is stored as 0; the start point is still read, and then FALSE is
    // returned.
    return FALSE;
}
