// Progress of the operations that can take more than a second on a large
// job: reading a point list, reading the job's points when it is opened,
// storing the points of a project file or of the library's text form,
// writing the points of an export. The
// operation reports how far it has come; the host shows it (the kvrtk
// command draws a bar on a terminal). Nothing is shown until a host installs
// a sink, and a report then costs a test and a call.
//
// Usage:
//     CProgressCounter progress(kvprogress::kReadingPoints);
//     for each row: ...; progress.vStep();
//     // the count so far every 4096 steps, and the whole count at the end
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>

KVRTK_API_BEGIN

namespace kvprogress {
// The tasks that report, as the sink sees them.
inline constexpr const char* kReadingPoints = "reading points";      // a point list, by lines
inline constexpr const char* kOpeningJob = "reading the job";        // the job's point rows
inline constexpr const char* kStoringPoints = "storing points";      // a project file, the text form
inline constexpr const char* kWritingPoints = "writing points";      // an export, by point records
}  // namespace kvprogress

// Called with the task, the steps done so far and the total (0: not known).
using KvProgressSink = std::function<void(const char* task, long long done, long long total)>;

// Installs the sink (empty: none); returns the one it replaces.
KvProgressSink kvSetProgressSink(KvProgressSink sink);
// Hands the report to the installed sink, if any.
void kvReportProgress(const char* task, long long done, long long total = 0);

// Counts the steps of one operation and reports every `stride` of them,
// and the whole count when it ends.
class CProgressCounter {
public:
    explicit CProgressCounter(const char* task, long long total = 0, long long stride = 4096);
    ~CProgressCounter();
    CProgressCounter(const CProgressCounter&) = delete;
    CProgressCounter& operator=(const CProgressCounter&) = delete;

    void vStep() {
        if (++m_done % m_stride == 0) kvReportProgress(m_task, m_done, m_total);
    }
    long long nDone() const { return m_done; }

private:
    const char* m_task;
    long long m_total;
    long long m_stride;
    long long m_done = 0;
};

KVRTK_API_END
