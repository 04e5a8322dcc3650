#include "tools/kvrtk/job_access.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <mutex>
#include <set>

#include "kvrtk/job.h"
#include "kvrtk/job_database.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/mfc/file_lock.h"
#include "kvrtk/platform/win/win.h"

namespace kvtool {

namespace {

bool exists(const std::string& path) {
    return GetFileAttributesW(CString::FromUtf8(path)) != INVALID_FILE_ATTRIBUTES;
}

bool removeFile(const std::string& path) { return DeleteFileW(CString::FromUtf8(path)) != FALSE; }

// How long a command waits for a database that another program holds locked.
constexpr int kLockWaitMs = 3000;

// A database without its archive that holds no point, stake point, recycled
// point or point group is what a killed `new` leaves between its two
// renames; anything else is somebody's data and is never replaced.
bool isLeftoverOfNew(const std::string& database) {
    CppSQLite3Connection db;
    try {
        db.open(database.c_str(), true);
        db.setBusyTimeout(kLockWaitMs);
        // A new job has its first, empty point group row and nothing else.
        return db.queryScalar("select count(*) from Table_GpsPtArray_Point_Array") == 0 &&
               db.queryScalar("select count(*) from Table_StakePoints") == 0 &&
               db.queryScalar("select count(*) from Table_Point_Recycle") == 0 &&
               db.queryScalar("select count(*) from Table_GpsPtArray_Base") <= 1;
    } catch (CppSQLite3Exception&) {
        return false;
    }
}

// The archive version in the first four bytes (little-endian); 0 when the
// file is shorter.
int archiveVersionOf(const std::string& path) {
    unsigned char b[4] = {0, 0, 0, 0};
    CFile file;
    if (!file.Open(CString::FromUtf8(path), CFile::modeRead)) return 0;
    UINT n = 0;
    try {
        n = file.Read(b, 4);
    } catch (CFileException&) {
        return 0;
    }
    if (n != 4) return 0;
    return static_cast<int>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Versions that a later program of this line could write; anything else in
// the first bytes means the file is not a job archive at all.
constexpr int kNewestPlausibleVersion = 3999;

std::string lockedMessage(const std::string& path, const JobFiles& files) {
    return path + ": the job database " + files.database +
           " is locked by another program; try again when that program has closed the job";
}

std::string readOnlyMessage(const std::string& path, const JobFiles& files) {
    return path + ": the job database " + files.database + " is read-only; the job is unchanged";
}

// SQLite's "NAME[code]: detail" in words: what the code means for a job,
// with SQLite's detail when it gave one. A message of another form stays.
std::string plainDatabaseReason(const std::string& message) {
    const size_t open = message.find('['), close = message.find("]:");
    if (open == std::string::npos || close == std::string::npos || close < open) return message;
    std::string detail = message.substr(close + 2);
    while (!detail.empty() && (detail.front() == ' ')) detail.erase(0, 1);
    while (!detail.empty() && (detail.back() == ' ' || detail.back() == '\n')) detail.pop_back();
    const int code = std::atoi(message.c_str() + open + 1) & 0xFF;
    const char* meaning = nullptr;
    switch (code) {
    case 1: meaning = "it does not hold the job's tables as this program writes them"; break;
    case 8: meaning = "it is read-only"; break;
    case 10: meaning = "the disk could not be read or written"; break;
    case 11: meaning = "the database file is damaged"; break;
    case 13: meaning = "the disk is full"; break;
    case 14: meaning = "the database file cannot be opened"; break;
    case 26: meaning = "the file is not a database"; break;
    default: break;
    }
    if (!meaning) return detail.empty() ? "error " + std::to_string(code) : detail;
    return detail.empty() ? meaning : std::string(meaning) + " (" + detail + ")";
}

std::string databaseFailure(const std::string& path, const JobFiles& files, const CppSQLite3Exception& e) {
    if (e.isLocked()) return lockedMessage(path, files);
    return path + ": the job database " + files.database + " cannot be read: " + plainDatabaseReason(e.errorMessage());
}

// SQLite's primary result codes, as the job library passes them on.
constexpr int kSqliteError = 1, kSqliteBusy = 5, kSqliteLocked = 6, kSqliteReadOnly = 8;

// Why a change could not be written: the lock, read-only media, or what
// SQLite said.
std::string writeFailure(const std::string& path, const JobFiles& files, int code, const std::string& what) {
    if (code == kSqliteBusy || code == kSqliteLocked) return lockedMessage(path, files);
    if (code == kSqliteReadOnly) return readOnlyMessage(path, files);
    return path + ": the job database " + files.database + " refused the change" +
           (what.empty() ? std::string() : ": " + plainDatabaseReason(what)) + "; the job is unchanged";
}

// A change that was killed half way leaves the database's rollback journal
// ("NAME.db-journal") beside it, and SQLite cannot read the database
// read-only until the journal has been played back. A reading command plays
// it back by opening the database once for writing (its first read does it)
// when the folder can be written, and otherwise says plainly what happened.
// A journal of a change that another program is still making is no hot
// journal: the read then simply sees the job as it was before that change.
bool rollBackInterruptedChange(const std::string& path, const JobFiles& files, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(files.database + "-journal", ec);
    if (ec || size == 0) return true;
    CppSQLite3Connection db;
    try {
        db.open(files.database.c_str(), false);
        db.setBusyTimeout(kLockWaitMs);
        db.queryScalar("select count(*) from sqlite_master");
        return true;
    } catch (CppSQLite3Exception& e) {
        error = e.isLocked() ? lockedMessage(path, files)
                             : path + ": the job was left in the middle of a change; open it once where it can be written";
        return false;
    }
}

// The lock files of the jobs whose write locks this process holds, so that
// a save can tell whether its caller took the lock.
struct HeldLocks {
    std::mutex mutex;
    std::set<std::string> paths;
};

HeldLocks& heldLocks() {
    static HeldLocks held;
    return held;
}

std::string lockKeyOf(const std::string& path) {
    const CString database = CJobDatabase::strDataBasePath(CString::FromUtf8(path));
    return kvCanonicalPath(CFileLock::strLockPathOf(database)).ToUtf8();
}

bool heldHere(const std::string& path) {
    HeldLocks& held = heldLocks();
    std::lock_guard<std::mutex> hold(held.mutex);
    return held.paths.count(lockKeyOf(path)) != 0;
}

}  // namespace

std::string DatabaseReason(const std::string& message) { return plainDatabaseReason(message); }

bool JobWriteLock::Take(const std::string& path, std::string& error) {
    Release();
    const CString database = CJobDatabase::strDataBasePath(CString::FromUtf8(path));
    // The key is made before the lock file exists, so that it names the same
    // file as when Release removes it.
    const std::string key = lockKeyOf(path);
    if (!m_lock.Lock(database, kLockWaitMs)) {
        if (m_lock.nError() != 0)
            error = path + ": cannot take the job's write lock " + kvNativePath(CFileLock::strLockPathOf(database)) + " (" +
                    std::strerror(m_lock.nError()) + ")";
        else if (m_lock.nHolderPid() > 0)
            error = path + ": the job is open for writing by another program (pid " +
                    std::to_string(m_lock.nHolderPid()) + ")";
        else
            error = path + ": the job is open for writing by another program";
        return false;
    }
    HeldLocks& held = heldLocks();
    std::lock_guard<std::mutex> hold(held.mutex);
    held.paths.insert(key);
    m_key = key;
    return true;
}

void JobWriteLock::Release() {
    if (!m_key.empty()) {
        HeldLocks& held = heldLocks();
        std::lock_guard<std::mutex> hold(held.mutex);
        held.paths.erase(m_key);
        m_key.clear();
    }
    m_lock.Unlock();
}

JobFiles JobFilesOf(const std::string& archivePath) {
    JobFiles f;
    f.archive = archivePath;
    f.database = kvNativePath(CJobDatabase::strDataBasePath(CString::FromUtf8(archivePath)));
    return f;
}

void UseQuickLockTimeout() { g_JobDb.setBusyTimeout(kLockWaitMs); }

std::unique_ptr<CRTKDoc> OpenJob(const std::string& path, std::string& error, JobUse use) {
    JobFiles files = JobFilesOf(path);
    if (!exists(files.archive)) {
        error = path + ": no such job file";
        return nullptr;
    }
    // A folder, device or FIFO is never read as an archive (a FIFO would keep
    // the command waiting for a writer).
    if (const std::string reason = kvNotRegularFileReason(CString::FromUtf8(files.archive)); !reason.empty()) {
        error = path + ": " + reason + ", not a job file";
        return nullptr;
    }
    if (!exists(files.database)) {
        error = path + ": the job database " + files.database + " is missing";
        return nullptr;
    }
    if (const std::string reason = kvNotRegularFileReason(CString::FromUtf8(files.database)); !reason.empty()) {
        error = path + ": the job database " + files.database + " " + reason + ", not a database";
        return nullptr;
    }
    const int version = archiveVersionOf(files.archive);
    if (version > kNewestPlausibleVersion || version < 0) {
        error = path + ": not a job archive (it does not begin with an archive version)";
        return nullptr;
    }
    UseQuickLockTimeout();
    // A job that is only read opens its database read-only, so that it reads
    // from read-only media and changes nothing; a job of an older version
    // must be upgraded, which writes.
    const bool readOnly = (use == JobUse::Read || use == JobUse::ReadWithoutRows) && version >= kArchiveVersion;
    const bool withoutRows = use == JobUse::ReadWithoutRows || use == JobUse::ChangeWithoutRows;
    if (readOnly && !rollBackInterruptedChange(path, files, error)) return nullptr;
    const bool oldReadOnly = CJobDatabase::DataBase_SetOpenReadOnly(readOnly);
    const bool oldRows = CJobDatabase::DataBase_SetImportRows(!withoutRows || version < kArchiveVersion);
    auto doc = std::make_unique<CRTKDoc>();
    BOOL opened = FALSE;
    try {
        opened = doc->OnOpenDocument(CString::FromUtf8(path));
    } catch (CppSQLite3Exception& e) {
        CJobDatabase::DataBase_SetOpenReadOnly(oldReadOnly);
        CJobDatabase::DataBase_SetImportRows(oldRows);
        error = databaseFailure(path, files, e);
        return nullptr;
    }
    CJobDatabase::DataBase_SetOpenReadOnly(oldReadOnly);
    CJobDatabase::DataBase_SetImportRows(oldRows);
    if (!opened) {
        if (doc->m_byTooOld)
            error = path + ": archive version " + std::to_string(doc->m_nArchiveVersion) + " is older than 3010";
        else
            error = path + ": not a job archive, or a damaged one";
        return nullptr;
    }
    if (doc->m_byTooNew) {
        error = path + ": archive version " + std::to_string(doc->m_nArchiveVersion) +
                " was written by a newer program";
        return nullptr;
    }
    if (doc->m_nDbError) {
        const std::string& problem = doc->m_strDbProblem;
        if (problem.find("SQLITE_BUSY") != std::string::npos || problem.find("database is locked") != std::string::npos)
            error = path + ": the job database " + files.database +
                    " is locked by another program; try again when that program has closed the job";
        else
            error = path + ": the job database " + files.database + " cannot be read" +
                    (problem.empty() ? std::string() : ": " + plainDatabaseReason(problem));
        return nullptr;
    }
    return doc;
}

std::unique_ptr<CRTKDoc> CreateJob(const std::string& path, const CDatumNew& system, std::string& error) {
    JobFiles files = JobFilesOf(path);
    if (!kvHasExtension(CString::FromUtf8(path), L".rpb")) {
        error = path + ": a job file name ends in .rpb";
        return nullptr;
    }
    // Two creations of one job at once: the second waits for the first and
    // then finds the job there.
    JobWriteLock lock;
    if (!lock.Take(path, error)) return nullptr;
    if (exists(files.archive)) {
        error = path + ": already exists";
        return nullptr;
    }
    if (exists(files.database) && !isLeftoverOfNew(files.database)) {
        error = path + ": a job database " + files.database + " already exists";
        return nullptr;
    }
    UseQuickLockTimeout();
    // The database is built under a temporary name (see CAtomicFile, which
    // also removes those of killed creations) and renamed into place once
    // complete; the archive follows (itself written to a temporary file and
    // renamed). A kill before the first rename leaves only a hidden temporary
    // file; between the two renames, a database without an archive that holds
    // nothing but the new job's system, which the next `new` of the same name
    // replaces.
    CAtomicFile temporary;
    CFileException why;
    if (!temporary.Open(CString::FromUtf8(files.database), CFile::modeCreate | CFile::modeWrite, &why)) {
        error = path + ": cannot create the job database " + files.database + " (" + std::strerror(why.m_lOsError) + ")";
        return nullptr;
    }
    const std::string temp = kvNativePath(temporary.GetTempPath());
    auto doc = std::make_unique<CRTKDoc>();
    auto fail = [&](const std::string& reason) {
        doc.reset();
        CJobDatabase::DataBase_Close();
        temporary.Abort();
        error = reason;
        return nullptr;
    };
    try {
        CJobDatabase::DataBase_Close();
        g_JobDb.open(temp.c_str());
        if (!CJobDatabase::DataBase_Creat_Tables())
            return fail(path + ": cannot create the job database " + files.database);
        doc->SetPathName(CString::FromUtf8(path));
        doc->vInitialDoc();
        doc->vSetCurNewDatum(system);
        if (!doc->DataBase_Record_CurNewDatum() || !doc->DataBase_Record_CurDatum())
            return fail(path + ": cannot write the coordinate system into the job database");
    } catch (CppSQLite3Exception& e) {
        return fail(path + ": cannot create the job database: " + plainDatabaseReason(e.errorMessage()));
    }
    CJobDatabase::DataBase_Close();
    if (exists(files.database) && (!isLeftoverOfNew(files.database) || !removeFile(files.database)))
        return fail(path + ": a job database " + files.database + " already exists");
    if (!temporary.Commit())
        return fail(path + ": cannot create the job database " + files.database + " (" + std::strerror(errno) + ")");
    try {
        doc->DataBase_Open(CString::FromUtf8(path));
    } catch (CppSQLite3Exception& e) {
        removeFile(files.database);
        error = path + ": cannot open the new job database: " + plainDatabaseReason(e.errorMessage());
        return nullptr;
    }
    if (!SaveJob(*doc, error)) {
        doc.reset();
        CJobDatabase::DataBase_Close();
        removeFile(files.database);
        return nullptr;
    }
    return doc;
}

bool SaveJob(CRTKDoc& doc, std::string& error) {
    const std::string path = doc.GetPathName().ToUtf8();
    // A writer that did not take the job's write lock holds it for the write.
    JobWriteLock lock;
    if (!heldHere(path) && !lock.Take(path, error)) return false;
    if (!doc.vSaveDocument()) {
        error = path + ": cannot write the job file (" + doc.GetLastError().ToUtf8() + ")";
        return false;
    }
    return true;
}

bool ChangeJob(CRTKDoc& doc, const std::string& path, const std::function<bool(std::string& error)>& change,
               std::string& error) {
    const JobFiles files = JobFilesOf(path);
    try {
        CJobTransaction txn(CJobTransaction::eBulk);
        if (!txn.bBegun()) {
            const int code = txn.nBeginResult();
            error = writeFailure(path, files, code,
                                 std::string(CppSQLite3Exception::errorCodeAsString(code)) + "[" +
                                     std::to_string(code) + "]:");
            return false;
        }
        if (!change(error)) {
            if (error.empty()) error = writeFailure(path, files, kSqliteError, "");
            return false;  // rolled back as the transaction leaves the scope
        }
        // A row the database refused has rolled the whole change back.
        if (!txn.bStillOpen()) {
            error = writeFailure(path, files, kSqliteError, "");
            return false;
        }
        // The rows are written out first: between the archive's replacement
        // and the commit only the commit itself remains.
        txn.WriteAhead();
        if (!SaveJob(doc, error)) return false;
        txn.Commit();
    } catch (CppSQLite3Exception& e) {
        error = writeFailure(path, files, e.errorCode() & 0xFF, e.errorMessage());
        return false;
    }
    return true;
}

}  // namespace kvtool
