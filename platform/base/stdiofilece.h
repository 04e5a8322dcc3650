// CStdioFileCe: the line-oriented text file behind every text form and
// exchange file.
//
// Reading ("rt") takes UTF-8 with or without a byte-order mark, UTF-16LE with
// its mark, and legacy GB18030 text (chosen when the bytes are not valid
// UTF-8). Writing ("wt") produces UTF-8 without a mark; the target is replaced
// atomically when the file is closed, so an interrupted write never leaves a
// half-written file behind. WriteString writes its text unchanged: callers
// supply every line end. ReadString returns the next line without its CR LF or
// LF. Reading is streamed in fixed-size blocks, so a file of any size is read
// in time linear in its length.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <memory>
#include <string>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CStdioFileCe {
public:
    // Encoding of the file being read, as detected when it was opened.
    enum Encoding { encNone = 0, encUtf8 = 1, encUtf8Bom = 2, encUtf16Le = 3, encGb18030 = 4 };

    CStdioFileCe();
    ~CStdioFileCe();  // closes the file (a written file is committed)
    CStdioFileCe(const CStdioFileCe&) = delete;
    CStdioFileCe& operator=(const CStdioFileCe&) = delete;

    // mode "rt" (or "r") opens for reading, "wt" (or "w") creates or replaces
    // for writing. Both take regular files only: a folder, device, FIFO or
    // socket at the path is refused (a symbolic link is followed). The last argument is kept for the callers' signature and
    // ignored. Non-zero on success; a file already open is closed first.
    BOOL Open(LPCTSTR path, LPCTSTR mode, UINT flags = 0);
    BOOL Open(LPCTSTR path, const char* mode, UINT flags = 0);
    // Closes the file; a written file replaces its target now. FALSE when the
    // written data could not be committed (the target is then unchanged).
    BOOL Close();
    // Gives up a file being written: closing it then leaves its target as
    // it was (a writer that fails half-way calls this before the file goes).
    void Abandon();
    BOOL IsOpen() const;
    BOOL IsReading() const;
    BOOL IsWriting() const;
    const CString& GetFilePath() const { return m_path; }
    Encoding GetEncoding() const { return m_encoding; }

    // Next line without its end; FALSE at the end of the file (line emptied).
    // A line longer than kMaxLineLength characters is delivered in pieces of
    // that length so that a file without line ends cannot exhaust memory.
    BOOL ReadString(CString& line);
    // Next line as a decimal integer (leading blanks and a sign allowed; the
    // number ends at the first other character). 0 when nothing could be read;
    // *ok (when given) turns 0 in that case and 1 otherwise.
    int ReadInt(int* ok = nullptr);
    LONG ReadLong(int* ok = nullptr);
    // Next line as a double; *ok (may be null) turns 0 when nothing could be
    // read (end of file or a line that does not start with a number), 1 otherwise.
    double ReadDouble(int* ok = nullptr);

    // Writes the text unchanged (no line end added); FALSE when not open for writing.
    BOOL WriteString(const wchar_t* text);
    // Writes the value in its shortest form that reads back exactly, followed
    // by CR LF, so that ReadDouble returns the same value.
    BOOL WriteDouble(double value);
    // Pushes buffered text to the temporary file (the target changes only on Close).
    BOOL Flush();

    static constexpr int kMaxLineLength = 1 << 24;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    CString m_path;
    Encoding m_encoding = encNone;
};

KVRTK_API_END
