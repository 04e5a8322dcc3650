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

    // Opens a regular file. A folder, device, FIFO or socket is refused
    // without being read or written (cause accessDenied; OS error EISDIR for
    // a folder, EINVAL for the others), so that no open waits for a writer
    // that never comes or reads a stream that never ends.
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
//
// The target is a regular file or nothing yet: a folder, device, FIFO or
// socket at its path is refused (the open fails). A symbolic link is followed
// to the file it names, which is the one replaced (the link stays a link). A
// file that is replaced keeps its permission bits (and, where the process may
// set it, its owner); a new file gets those a newly created file would get.
//
// Temporary names: the temporary file of TARGET is ".TARGETNAME.XXXXXX" in
// the target's folder (six letters or digits chosen at random). Its writer
// holds an advisory lock (flock) on it from creation until Commit has renamed
// it or Abort has removed it, so a temporary file whose lock is free belongs
// to a writer that is gone (killed, or crashed). A database built under such a
// name (see GetTempPath) may have SQLite's ".TARGETNAME.XXXXXX-journal" beside
// it; the clean-up below removes it with its file. Opening removes the stale
// temporary files of the same target that the process finds in the folder
// (each folder is looked through once per process).
class CAtomicFile : public CFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile() override;
    // Opens the temporary file for writing; FALSE when the folder cannot take
    // it or the target is not a regular file.
    BOOL Open(LPCTSTR targetName, UINT openFlags = modeCreate | modeWrite, CFileException* error = nullptr) override;
    // Syncs and renames; FALSE (target untouched) on any failure.
    [[nodiscard]] BOOL Commit();
    void Abort() override;
    // The temporary file's path while it is open (empty otherwise), for a
    // writer that fills it through another handle, as a database does.
    CString GetTempPath() const;

private:
    std::string m_tempPath;
    std::string m_targetPath;
};

// Removes the temporary files of target (see CAtomicFile) whose writers are
// gone, with their journals; returns how many files were removed. A file whose
// writer still holds its lock, and anything not named as a temporary file of
// target, stays. Looks through the folder afresh on every call.
int kvRemoveStaleTempFiles(const CString& target);

// Why the thing at path cannot be read or replaced as a file: "is a folder",
// "is a device", "is a FIFO", "is a socket"; empty for a regular file (a
// symbolic link is followed) and when nothing is there.
std::string kvNotRegularFileReason(const CString& path);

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
