// CFile and its relatives: binary files on the POSIX file system, an in-memory
// file, and an atomically replaced file. Paths are wide text; both '\' and '/'
// separate folders.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <exception>
#include <string>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"

KVRTK_API_BEGIN

class CFileException : public std::exception {
public:
    enum Cause { none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
                 invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
                 lockViolation, diskFull, endOfFile };
    CFileException(int cause = none, int osError = 0, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    const char* what() const noexcept override { return "file error"; }
    int m_cause;
    int m_lOsError;
    CString m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030, shareDenyNone = 0x0040,
        modeNoInherit = 0x0080, modeCreate = 0x1000, modeNoTruncate = 0x2000,
        typeText = 0x4000, typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(LPCTSTR fileName, UINT openFlags);  // throws CFileException on failure
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    virtual void Abort();  // closes without throwing
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    bool IsOpen() const { return m_fd >= 0; }
    const CString& GetFilePath() const { return m_strFileName; }

    static void Remove(LPCTSTR fileName);                   // throws CFileException
    static void Rename(LPCTSTR oldName, LPCTSTR newName);   // throws CFileException

protected:
    int m_fd = -1;
    CString m_strFileName;
};

// A file kept in memory; Detach hands out what was written.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<BYTE> bytes) : m_data(std::move(bytes)) {}
    CMemFile(const BYTE* data, size_t size) : m_data(data, data + size) {}

    BOOL Open(LPCTSTR, UINT, CFileException* = nullptr) override { return TRUE; }
    void Close() override {}
    void Abort() override {}
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return m_data.size(); }
    ULONGLONG GetPosition() const override { return m_pos; }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override {}

    const std::vector<BYTE>& Data() const { return m_data; }
    std::vector<BYTE> Detach() { m_pos = 0; return std::move(m_data); }

private:
    std::vector<BYTE> m_data;
    size_t m_pos = 0;
};

// Replaces a file atomically: everything is written to a temporary file in the
// target's folder; Commit flushes it to the disk and renames it over the target.
// Without Commit (an exception, an early return) the temporary file is removed
// and the target stays as it was. A crash never leaves a half-written target.
class CAtomicFile : public CFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile() override;
    // Opens the temporary file for writing; FALSE when the folder cannot take it.
    BOOL Open(LPCTSTR targetName, UINT openFlags = modeCreate | modeWrite, CFileException* error = nullptr) override;
    // Syncs and renames; FALSE (target untouched) on any failure.
    BOOL Commit();
    void Abort() override;

private:
    std::string m_tempPath;
    std::string m_targetPath;
};

// Path helpers shared by every file user.
std::string kvNativePath(const CString& path);          // UTF-8, '\' turned into '/'
CString kvFolderOf(const CString& path);                 // without the trailing separator
CString kvFileNameOf(const CString& path);               // last component
CString kvExtensionOf(const CString& path);              // ".ext" as written, or empty
bool kvHasExtension(const CString& path, LPCTSTR ext);  // case-insensitive, ext with the dot
CString kvReplaceExtension(const CString& path, LPCTSTR ext);
bool kvFileExists(const CString& path);
// Writes the whole content to path atomically (see CAtomicFile).
bool kvWriteFileAtomically(const CString& path, const std::string& bytes);

KVRTK_API_END
