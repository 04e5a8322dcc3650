// Documents written block by block: see exchange/document_stream.h.
#include "exchange/document_stream.h"

namespace kvexchange {

CDocumentStream::CDocumentStream(const CString& target) {
    m_open = m_file.Open(target) != FALSE;
    // Room for a block plus a quarter, so text appended past kBlock before vFlushIfFull runs need
    // not regrow the buffer.
    m_out.reserve(kBlock + kBlock / 4);
}

// Once a write has failed, later blocks are dropped unwritten. The buffer is cleared in every
// case, so memory stays near one block.
void CDocumentStream::vFlush() {
    if (m_open && !m_failed && !m_out.empty()) {
        try {
            m_file.Write(m_out.data(), static_cast<UINT>(m_out.size()));
        } catch (const CFileException&) {
            m_failed = true;
        }
    }
    m_out.clear();
}

bool CDocumentStream::bCommit() {
    if (!m_open) return false;
    vFlush();
    // A failed write discards the temporary file, leaving the target as it was.
    if (m_failed) {
        m_file.Abort();
        return false;
    }
    return m_file.Commit() != FALSE;
}

}  // namespace kvexchange
