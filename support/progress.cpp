// The one progress sink of the process and the counter of an operation.
#include "kvrtk/support/progress.h"

#include <cassert>
#include <utility>

namespace {

KvProgressSink& Sink() {
    static KvProgressSink sink;
    return sink;
}

}  // namespace

KvProgressSink kvSetProgressSink(KvProgressSink sink) {
    KvProgressSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

void kvReportProgress(const char* task, long long done, long long total) {
    if (Sink()) Sink()(task, done, total);
}

CProgressCounter::CProgressCounter(const char* task, long long total, long long stride)
    : m_task(task), m_total(total), m_stride(stride) {
    assert(task != nullptr && stride > 0);
}

CProgressCounter::~CProgressCounter() { kvReportProgress(m_task, m_done, m_total); }
