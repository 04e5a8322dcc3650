/*
 * Shows library progress reports on stderr. The constructor installs Draw as the progress sink
 * only when stderr is a terminal, keeping the previous sink, which the destructor restores before
 * ending a drawn line. Draw rewrites one line with \r per report.
 */
#include "tools/kvrtk/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace kvtool {

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

ProgressBar::ProgressBar(long long total) : m_total(total) {
    if (!::isatty(STDERR_FILENO)) return;
    m_installed = true;
    m_old = kvSetProgressSink([this](const char* task, long long done, long long) { Draw(task, done); });
}

ProgressBar::~ProgressBar() {
    if (!m_installed) return;
    kvSetProgressSink(std::move(m_old));
    if (m_drawn) std::fputc('\n', stderr);
}

void ProgressBar::Draw(const char* task, long long done) {
    // m_task keeps the pointer it is given, and the next report is compared against that text.
    if (m_task == nullptr || std::strcmp(task, m_task) != 0) {
        // A new task starts on a line of its own.
        if (m_drawn) std::fputc('\n', stderr);
        m_drawn = false;
        m_task = task;
        m_taskStart = Now();
    }
    if (m_total > 0) {
        const int width = 40;
        // 50 of 200 lines gives 50 * 40 / 200 = 10 marks; min caps a count past the total at 40.
        const long long marks = std::min(done, m_total) * width / m_total;
        std::string bar(static_cast<size_t>(marks), '#');
        bar.resize(width, ' ');
        std::fprintf(stderr, "\r[%s] %lld lines", bar.c_str(), done);
    } else {
        if (!m_drawn && Now() - m_taskStart < 1.0) return;
        std::fprintf(stderr, "\r%s: %lld", task, done);
    }
    std::fflush(stderr);
    m_drawn = true;
}

}  // namespace kvtool
