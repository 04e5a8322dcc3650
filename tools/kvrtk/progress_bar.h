// The progress of a command's long operations on stderr, only when stderr
// is a terminal (a pipe or a file gets nothing). The library reports
// through its progress sink (kvrtk/support/progress.h); this shows it.
#pragma once
#include "kvrtk/support/progress.h"

namespace kvtool {

class ProgressBar {
public:
    // Without a total: "TASK: N" once an operation has taken a second. With
    // the total known (the lines of a file): a bar of 40 marks and the count,
    // from the first report. Either ends its line when it goes.
    explicit ProgressBar(long long total = 0);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

private:
    void Draw(const char* task, long long done);
    long long m_total;
    bool m_installed = false;
    bool m_drawn = false;
    const char* m_task = nullptr;
    double m_taskStart = 0;  // seconds on the steady clock
    KvProgressSink m_old;
};

}  // namespace kvtool
