// Point lists in: grid, WGS-84 and power-line files read into the point
// library, each file in one database transaction.
//
// A file is read whole and every line checked first (ReadPointList): a line
// that is not a point refuses the file before anything is stored. The points
// are then added one by one through bAddOnePt, which writes each row inside
// the file's bulk write of the row store (IPointRowBatch: on the job database
// one transaction; the row writes open none of their own meanwhile). A row the database
// refuses rolls the whole transaction back; the reader notices that the
// connection has fallen back to autocommit, stops, and takes the points of
// this file back out of memory with the library's undo log, so that memory
// and tables agree again and nothing stored before the file is touched.
#include <utility>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/exchange/list_fields.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/job.h"
#include "kvrtk/model/points.h"
#include "kvrtk/support/progress.h"
#include "kvrtk/model/point_row_store.h"

namespace {

CPointArray GridPointToWgs84(CPointArray point) {
    const BLH blh = point.m_GPSPoint.BLH84Get();
    point.m_GPSPoint.BLH84Set(blh);
    return point;
}

}  // namespace

namespace kvexchange {

namespace {
ImportProgress& Progress() {
    static ImportProgress progress;
    return progress;
}
}  // namespace

ImportProgress SetImportProgress(ImportProgress progress) {
    ImportProgress old = std::move(Progress());
    Progress() = std::move(progress);
    return old;
}

// The reader reports through the process's progress sink; a callback set
// with SetImportProgress (the older way, kept for its callers) hears it too.
void vReportImportProgress(long long linesRead) {
    if (Progress()) Progress()(linesRead);
    kvReportProgress(kvprogress::kReadingPoints, linesRead);
}

PointListRead ReadPointList(const CString& path, PointListKind kind, int format) {
    PointListRead out;
    CListLines lines;
    if (!lines.Open(path, out.error)) return out;
    auto fail = [&](const std::string& reason) {
        out.points.clear();
        out.headerLine = 0;
        out.error = strInputError(lines.strFile(), lines.nLine(), reason);
        return out;
    };
    CString line;
    std::string reason;
    bool first = true;
    while (lines.Next(line, out.error)) {
        if (lines.nLine() % 4096 == 0) vReportImportProgress(lines.nLine());
        vNormalizeLine(line);
        if (line.IsEmpty()) continue;
        CPointArray point;
        const ListLine read = ReadListLine(line, kind, format, point, reason);
        if (read == ListLine::NoNumbers && first) {
            out.headerLine = lines.nLine();
        } else if (read != ListLine::Point) {
            return fail(reason);
        } else {
            if (kind == PointListKind::ToWgs84) point = GridPointToWgs84(std::move(point));
            out.points.push_back(std::move(point));
        }
        first = false;
    }
    vReportImportProgress(lines.nLine());
    if (!out.error.empty()) {
        out.points.clear();
        out.headerLine = 0;
    }
    return out;
}

}  // namespace kvexchange

BOOL CGPSPoints::bGetPtFromStr(const CString& line, int format, BOOL toWgs84) {
    CPointArray point = kvexchange::PointFromGridLine(line, format);
    if (toWgs84) point = GridPointToWgs84(point);
    bAddOnePt(point, nullptr, TRUE);
    return TRUE;
}

BOOL CGPSPoints::bGet84PtFromStr(const CString& line, int format) {
    bAddOnePt(kvexchange::PointFrom84Line(line, format), nullptr, TRUE);
    return TRUE;
}

BOOL CGPSPoints::bAddInOneTransaction(const PointSource& next, BOOL always) {
    return bAddUndoable([&](const IPointRowBatch& batch) {
        CPointArray point;
        while (next(point)) {
            bAddOnePt(point, nullptr, always);
            // A refused row has rolled the whole transaction back.
            if (!batch.bStillOpen()) return false;
        }
        return true;
    });
}

BOOL CGPSPoints::bReadPointFile(const CString& path, const PointFromLine& make, BOOL always) {
    CStdioFileCe file;
    if (!file.Open(path, L"rt")) return FALSE;
    CString line;
    long long lines = 0;
    const BOOL ok = bAddInOneTransaction(
        [&](CPointArray& point) {
            if (!file.ReadString(line)) return false;
            point = make(line);
            if (++lines % 4096 == 0) kvexchange::vReportImportProgress(lines);
            return true;
        },
        always);
    kvexchange::vReportImportProgress(lines);
    file.Close();
    return ok;
}

BOOL CGPSPoints::bAddListPoints(const std::vector<CPointArray>& points, BOOL always) {
    size_t next = 0;
    return bAddInOneTransaction(
        [&](CPointArray& point) {
            if (next == points.size()) return false;
            point = points[next++];
            return true;
        },
        always);
}

// The whole file is read and checked before anything is stored.
static BOOL bAddPointList(CGPSPoints& points, const CString& path, kvexchange::PointListKind kind, int format) {
    const kvexchange::PointListRead list = kvexchange::ReadPointList(path, kind, format);
    if (!list.error.empty()) return FALSE;
    return points.bAddListPoints(list.points, kind == kvexchange::PointListKind::Power ? FALSE : TRUE);
}

BOOL CGPSPoints::bGetPtFromFile(const CString& path, int format, BOOL toWgs84) {
    return bAddPointList(*this, path, toWgs84 ? kvexchange::PointListKind::ToWgs84 : kvexchange::PointListKind::Grid,
                         format);
}

BOOL CGPSPoints::bGet84PtFromFile(const CString& path, int format) {
    return bAddPointList(*this, path, kvexchange::PointListKind::Wgs84, format);
}

BOOL CGPSPoints::bGetPowerPtFromFile(const CString& path) {
    return bAddPointList(*this, path, kvexchange::PointListKind::Power, 0);
}
