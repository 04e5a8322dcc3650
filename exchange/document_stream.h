// A document written to its file while it is made: the text is gathered in a
// block of memory and handed to an atomic replacement of the target
// (CAtomicFile) a block at a time, so writing a document of any size takes
// one block of memory, and the target holds either its old content or the
// whole new document.
#pragma once
#include <string>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/file.h"

namespace kvexchange {

class CDocumentStream {
public:
    // Opens the temporary file of `target`; see bOpen.
    explicit CDocumentStream(const CString& target);
    CDocumentStream(const CDocumentStream&) = delete;
    CDocumentStream& operator=(const CDocumentStream&) = delete;

    // False when the target's folder cannot take the file.
    bool bOpen() const { return m_open; }
    // The text not written yet: append to it, then call vFlushIfFull.
    std::string& out() { return m_out; }
    void vFlushIfFull() {
        if (m_out.size() >= kBlock) vFlush();
    }
    // Writes the rest and replaces the target; false (target untouched) when
    // any write failed. Without it the temporary file is removed.
    bool bCommit();

private:
    static constexpr size_t kBlock = 1 << 18;
    void vFlush();

    CAtomicFile m_file;
    std::string m_out;
    bool m_open = false;
    bool m_failed = false;
};

}  // namespace kvexchange
