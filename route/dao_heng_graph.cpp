// CDaoHengGraph: the route points, the piles, the pile segment and the
// mileage of a power-line route.
//
// The route points keep their reading order; a set of upper-cased names
// answers the duplicate test in constant time, so that reading a route of any
// length stays linear. The piles are copies of route points in route order.
#include <cmath>

#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/route.h"
#include "route/route_text.h"

using kvroute::KeyOf;
using kvroute::vShowMessage;

CDaoHengGraph::CDaoHengGraph(CRTKDoc* doc) : m_pDoc(doc) {}

CDaoHengGraph::~CDaoHengGraph() = default;

// Without a document there is no option, and callers fall back to their own defaults.
const CStakeDLOption* CDaoHengGraph::pGetOption() const { return m_pDoc ? m_pDoc->m_pStakeDLOption : nullptr; }

double CDaoHengGraph::dTolerance() const {
    const CStakeDLOption* option = pGetOption();
    // With no document or no option the tolerance is 0.02.
    return option ? option->m_dTolerance : 0.02;
}

// Points and name set are cleared together, so bExistPnt always answers for exactly the points
// held.
void CDaoHengGraph::vClearRoute() {
    m_DHPtArray.clear();
    m_names.clear();
}

// Every route point must be added through here; a point pushed directly would be missing from the
// duplicate test.
void CDaoHengGraph::vAddRoutePoint(const XYHPT& point) {
    m_DHPtArray.push_back(point);
    m_names.insert(KeyOf(point.strName));
}

BOOL CDaoHengGraph::bExistPnt(const CString& name) const { return m_names.count(KeyOf(name)) ? TRUE : FALSE; }

// Rebuilds the route from the survey groups. Remarks and notes stay empty, and duplicate names are
// not checked on this path.
void CDaoHengGraph::vReadDHPTArray(CGPSPoints* points) {
    vClearRoute();
    m_ZhuangArray.clear();
    m_strRemarks.clear();
    m_strNotes.clear();
    if (points) {
        for (INT_PTR g = 0; g < points->GetGroupCount(); ++g) {
            CGPSPointArray* group = points->GetGroup(g);
            if (!group) continue;
            for (INT_PTR i = 0; i < group->GetSize(); ++i) {
                const CPointArray* point = group->GetAt(i);
                if (!point) continue;
                CString code(point->m_strCode);
                code.MakeUpper();
                // The code was upper-cased first, so "power" and "Daoheng" also qualify.
                if (code != CString(L"POWER") && code != CString(L"DAOHENG")) continue;
                XYH xyh;
                // Points whose coordinates bXYHGet cannot give are dropped without a message.
                if (!group->bXYHGet(point, xyh)) continue;
                vAddRoutePoint(XYHPT(point->m_strName, xyh.x, xyh.y, xyh.h));
            }
        }
    }
    // The flag tells vGetZhuang that a freshly read route waits for its pile setup.
    m_byLoaded = 1;
    // Piles here are points with names under five characters, a different rule from the IsStake
    // test of the file reader: "A12" is a pile here but not there.
    for (const XYHPT& p : m_DHPtArray)
        if (p.strName.GetLength() < 5) m_ZhuangArray.push_back(p);
}

namespace {

// Field `index` of a comma-separated line (empty when the line has fewer).
CString strField(const std::vector<CString>& fields, size_t index) {
    return index < fields.size() ? fields[index] : CString();
}

// No quoting: "1,2,,4" gives four fields with an empty third, a trailing comma gives a trailing
// empty field, and an empty line gives one empty field.
std::vector<CString> SplitFields(const CString& line) {
    std::vector<CString> fields;
    int start = 0;
    for (;;) {
        const int comma = line.Find(L',', start);
        if (comma < 0) {
            fields.push_back(line.Mid(start));
            return fields;
        }
        fields.push_back(line.Mid(start, comma - start));
        start = comma + 1;
    }
}

// Lines of this many characters or more are no route records; such a line
// (a file without line ends, binary data) is skipped and reported.
constexpr int kMaxRecordLength = 1024;

}  // namespace

// A nonzero keep appends to the current route, and names already held count as duplicates.
// m_bReadOk is TRUE once the file opens, whatever the lines hold.
void CDaoHengGraph::vReadDHPTArray(LPCTSTR path, int keep) {
    m_bReadOk = FALSE;
    CStdioFileCe file;
    if (!path || !file.Open(path, "rt")) return;
    m_bReadOk = TRUE;
    if (keep == 0) {
        vClearRoute();
    }
    m_ZhuangArray.clear();
    m_strRemarks.clear();
    m_strNotes.clear();
    // Route points kept from an earlier read have no texts of their own.
    m_strRemarks.resize(m_DHPtArray.size());
    m_strNotes.resize(m_DHPtArray.size());

    std::vector<long> skipped;
    long lineNo = 0;
    CString line;
    while (file.ReadString(line)) {
        ++lineNo;
        // The length is tested before Trim, so leading and trailing blanks count toward the limit.
        if (line.GetLength() >= kMaxRecordLength) {
            skipped.push_back(lineNo);
            continue;
        }
        line.Trim();
        if (line.IsEmpty()) continue;
        // Record layout is x,y,h,name,f4,remark,f6; "100.5,200.25,12,J1,3.2,river,flat" gives J1
        // at (100.5, 200.25, 12), remark "river" and note "施工基面3.2，flat".
        const std::vector<CString> fields = SplitFields(line);
        XYHPT point;
        CString name = strField(fields, 3);
        name.Trim();
        if (name.IsEmpty() || !kvroute::bParseDouble(strField(fields, 0), point.x) ||
            !kvroute::bParseDouble(strField(fields, 1), point.y) ||
            !kvroute::bParseDouble(strField(fields, 2), point.h)) {
            skipped.push_back(lineNo);
            continue;
        }
        point.strName = name;
        // A duplicate gets its own message and is not counted among the skipped lines; the first
        // point of that name stays.
        if (bExistPnt(name)) {
            CString msg;
            msg.Format(L"%s点名重复,请核实...", name.GetString());
            vShowMessage(msg);
            continue;
        }
        vAddRoutePoint(point);
        // Remark and note are pushed only after the point, keeping both vectors indexed like
        // m_DHPtArray; a skipped or duplicate line adds to none of the three.
        m_strRemarks.push_back(strField(fields, 5));
        const CString f4 = strField(fields, 4), f6 = strField(fields, 6);
        CString note;
        // f6 follows the f4 text after a comma only when f4 is present; otherwise the note is f6
        // alone, possibly empty.
        if (!f4.IsEmpty()) {
            note = CString(L"施工基面") + f4;
            if (!f6.IsEmpty()) note += CString(L"，") + f6;
        } else {
            note = f6;
        }
        m_strNotes.push_back(note);
    }
    m_byLoaded = 1;
    // Piles are chosen over all points, kept ones included, by IsStake on the trimmed name.
    for (const XYHPT& p : m_DHPtArray) {
        CString name(p.strName);
        name.Trim();
        if (IsStake(name)) m_ZhuangArray.push_back(p);
    }
    if (!skipped.empty()) {
        // One message for all skipped lines: the first few line numbers and the count.
        CString list;
        // With 12 skipped lines the message gives the count 12, the first ten line numbers and
        // "...".
        for (size_t i = 0; i < skipped.size() && i < 10; ++i) {
            if (i) list += L",";
            list.AppendFormat(L"%ld", skipped[i]);
        }
        if (skipped.size() > 10) list += L"...";
        CString msg;
        msg.Format(L"%d行格式有误已跳过(第%s行),请核实...", static_cast<int>(skipped.size()), list.GetString());
        vShowMessage(msg);
    }
    // A full redraw, which fits the view to the new route.
    Redraw(TRUE);
}

// A pile name has one to four characters, starts with J or j and has no further ASCII letter:
// "J12" and "J-1" qualify, "J1a" and "J12345" do not.
BOOL CDaoHengGraph::IsStake(const CString& name) {
    const int n = name.GetLength();
    if (n < 1 || n > 4) return FALSE;
    if (name[0] != L'J' && name[0] != L'j') return FALSE;
    for (int i = 1; i < n; ++i) {
        const wchar_t c = name[i];
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) return FALSE;
    }
    return TRUE;
}

// Reads the number of the last pile from its first digit on; -1 with no piles, 0 when the name has
// no digit.
int CDaoHengGraph::nGetStakeNO() const {
    if (m_ZhuangArray.empty()) return -1;
    const CString& name = m_ZhuangArray.back().strName;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] >= L'0' && name[i] <= L'9') return kvroute::nLeadingNumber(name, i);
    return 0;
}

// Scans names longer than four characters that contain a dash, and returns one past the highest
// numbers found, so both results are 1 when nothing matches.
void CDaoHengGraph::vGetNO(const CString& pile, int& nZ, int& nSeq) const {
    nZ = 0;
    nSeq = 0;
    for (const XYHPT& p : m_DHPtArray) {
        if (p.strName.GetLength() <= 4) continue;
        const int dash = p.strName.Find(L'-');
        if (dash < 0) continue;
        CString head = p.strName.Left(dash);
        const CString tail = p.strName.Mid(dash + 1);
        const int underscore = head.Find(L'_');
        // The head is cut at an underscore, so "J12_b-005" counts toward pile "J12".
        if (underscore >= 0) head = head.Left(underscore);
        // Tails starting with 'z' count toward nZ whatever their head.
        if (!tail.IsEmpty() && tail[0] == L'z') {
            nZ = std::max(nZ, kvroute::nLeadingNumber(tail, 1));
        } else if (head == pile) {
            nSeq = std::max(nSeq, kvroute::nLeadingNumber(tail.Left(3), 0));
        }
    }
    ++nZ;
    ++nSeq;
}

void CDaoHengGraph::vGetZhuang() {
    if (!m_pDoc || !m_byLoaded) return;
    // The flag is cleared before the pile check, so the setup runs at most once per read, even
    // when it is skipped.
    m_byLoaded = 0;
    // A back or forward pile name saved in the document skips the automatic setup.
    if (!m_pDoc->m_strBackPile.IsEmpty() || !m_pDoc->m_strForwardPile.IsEmpty()) return;
    // Advancing through each short-named point leaves the last of them as the forward pile.
    for (const XYHPT& p : m_DHPtArray)
        if (p.strName.GetLength() < 5) vSetZhuang(p, 1);
}

// The first call creates all three piles from the given one. With advance 0, back takes the last
// advanced pile and forward the given one. Otherwise back moves to the last pile when forward
// still equals it by name, then last and forward take the pile.
void CDaoHengGraph::vSetZhuang(const XYHPT& pile, int advance) {
    if (!m_pBackZhuang) {
        m_pBackZhuang = std::make_unique<XYHPT>(pile);
        m_pForwardZhuang = std::make_unique<XYHPT>(pile);
        m_pLastZhuang = std::make_unique<XYHPT>(pile);
    }
    if (advance == 0) {
        *m_pBackZhuang = *m_pLastZhuang;
        *m_pForwardZhuang = pile;
        return;
    }
    // Trace for bSetZhuang("J1","J2") on a fresh graph: the first call leaves back = last =
    // forward = J1; the second sets back = J1, then last = forward = J2.
    if (m_pForwardZhuang->strName == m_pLastZhuang->strName) *m_pBackZhuang = *m_pLastZhuang;
    *m_pLastZhuang = pile;
    *m_pForwardZhuang = pile;
}

BOOL CDaoHengGraph::bSetZhuang(const CString& back, const CString& forward) {
    const XYHPT* b = nullptr;
    const XYHPT* f = nullptr;
    // Only piles are searched, and the first pile of each name is taken; on FALSE neither the
    // piles nor the document change.
    for (const XYHPT& p : m_ZhuangArray) {
        if (!b && p.strName == back) b = &p;
        if (!f && p.strName == forward) f = &p;
    }
    if (!b || !f) return FALSE;
    const XYHPT backPile = *b, forwardPile = *f;
    vSetZhuang(backPile, 1);
    vSetZhuang(forwardPile, 1);
    // The names stored here make vGetZhuang skip its automatic setup on later reads.
    if (m_pDoc) {
        m_pDoc->m_strBackPile = back;
        m_pDoc->m_strForwardPile = forward;
    }
    return TRUE;
}

// Sums 3D distances between consecutive piles up to the first pile whose key matches. For piles
// (0,0,0), (3,4,0) and (3,4,12), the third gives 5 + 12 = 17, and the first gives 0. An unknown
// name returns the whole length after a message.
double CDaoHengGraph::fCalCurMileageBase(const CString& name) const {
    const std::wstring key = KeyOf(name);
    double total = 0.0;
    for (size_t i = 0; i < m_ZhuangArray.size(); ++i) {
        const XYHPT& p = m_ZhuangArray[i];
        if (i > 0) {
            const XYHPT& q = m_ZhuangArray[i - 1];
            total += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.h - q.h) * (p.h - q.h));
        }
        if (KeyOf(p.strName) == key) return total;
    }
    vShowMessage(CString(L"当前桩名") + name + L"有误,请核实...");
    return total;
}
