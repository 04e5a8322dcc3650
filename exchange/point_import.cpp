// Point lists in: grid, WGS-84 and power-line files read into the point
// library, each file in one database transaction.
//
// The points of a file are added one by one through bAddOnePt, which writes
// each row inside the file's bulk write of the row store (IPointRowBatch: on
// the job database one transaction; the row writes open none of their own
// meanwhile). A row the database
// refuses rolls the whole transaction back; the reader notices that the
// connection has fallen back to autocommit, stops, and takes the points of
// this file back out of memory with the library's undo log, so that memory
// and tables agree again and nothing stored before the file is touched.
#include <utility>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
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

BOOL CGPSPoints::bGetPtFromFile(const CString& path, int format, BOOL toWgs84) {
    return bReadPointFile(path, [format, toWgs84](const CString& line) {
        CPointArray point = kvexchange::PointFromGridLine(line, format);
        if (toWgs84) point = GridPointToWgs84(std::move(point));
        return point;
    }, TRUE);
}

BOOL CGPSPoints::bGet84PtFromFile(const CString& path, int format) {
    return bReadPointFile(path, [format](const CString& line) { return kvexchange::PointFrom84Line(line, format); },
                          TRUE);
}

BOOL CGPSPoints::bGetPowerPtFromFile(const CString& path) {
    return bReadPointFile(path, [](const CString& line) { return kvexchange::PointFromPowerLine(line); }, FALSE);
}
