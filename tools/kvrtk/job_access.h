// Opening, creating and saving jobs for the kvrtk commands, with the failure
// rules of the command line: one clear reason, and no job file changed when a
// command fails.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kvrtk/platform/mfc/file_lock.h"

class CRTKDoc;
class CDatumNew;

namespace kvtool {

struct JobFiles {
    std::string archive;   // the ".rpb" path as given
    std::string database;  // the ".db" beside it
};

JobFiles JobFilesOf(const std::string& archivePath);

// What a command does with a job it opens.
enum class JobUse {
    Change,  // the command writes the job
    Read,    // the command only reads: the database is opened read-only
    ReadWithoutRows,  // as Read, and the point, stake and recycle rows stay in
                      // the database (the point groups and everything else load)
    ChangeWithoutRows,  // as Change, with the rows left in the database as
                        // for ReadWithoutRows: the command edits rows itself
};

// Opens an existing job. Refuses (with the reason in error) a missing archive,
// a missing database, a file that is not a job archive, an archive of another
// version, a database that cannot be read (naming what is wrong with it) and
// a database that another program keeps locked for more than a few seconds.
// An archive of 3010 or 3011 is upgraded (see CRTKDoc::bFinishUpgrade), which
// writes even when the use is Read.
std::unique_ptr<CRTKDoc> OpenJob(const std::string& path, std::string& error, JobUse use = JobUse::Change);

// Makes the job database wait only a few seconds for a lock held by another
// program (the library's own default is a minute).
void UseQuickLockTimeout();

// A failure message of the job database ("SQLITE_CORRUPT[11]: ...") in words:
// "the database file is damaged (database disk image is malformed)".
std::string DatabaseReason(const std::string& message);

// The write lock of one job: one program at a time changes a job. A command
// that changes a job takes it before it opens the job and holds it until the
// change is stored; a long-running command (a stakeout that records a point)
// takes it only when it stores, and opens the job again under it, so that
// what another program wrote meanwhile is not undone. The lock is that of the
// job's database file (see CFileLock), which a host program takes the same way.
class JobWriteLock {
public:
    JobWriteLock() = default;
    ~JobWriteLock() { Release(); }
    JobWriteLock(const JobWriteLock&) = delete;
    JobWriteLock& operator=(const JobWriteLock&) = delete;
    // Takes the lock, waiting a few seconds for another writer; false with
    // "JOB: the job is open for writing by another program (pid N)" or the
    // reason the lock cannot be taken.
    bool Take(const std::string& path, std::string& error);
    void Release();
    bool Held() const { return m_lock.IsLocked() != 0; }

private:
    CFileLock m_lock;
    std::string m_key;
};

// Creates a new job with the given current coordinate system, under the
// job's write lock (of two creations of one job at once, one succeeds).
// Refuses to overwrite an existing archive or database (but replaces the
// database that a killed creation of the same job left without its archive);
// on failure or a kill nothing, or the complete job, is left behind.
std::unique_ptr<CRTKDoc> CreateJob(const std::string& path, const CDatumNew& system, std::string& error);

// Writes the archive; the database is already up to date. A caller that does
// not hold the job's write lock gets it for the moment of the write.
bool SaveJob(CRTKDoc& doc, std::string& error);

// One change of a job, all or nothing: `change` writes its rows inside one
// database transaction that takes the write lock first (waiting the few
// seconds of UseQuickLockTimeout for another program's lock), the archive is
// replaced, and only then are the rows committed. When `change` returns
// false (with its reason in error), the database cannot be written or
// refuses a row, or the archive cannot be replaced, the rows are rolled back
// and error says why ("locked by another program", "read-only", ...). The
// library's bulk readers called inside `change` join the transaction.
bool ChangeJob(CRTKDoc& doc, const std::string& path, const std::function<bool(std::string& error)>& change,
               std::string& error);

}  // namespace kvtool
