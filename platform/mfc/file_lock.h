// CFileLock: one writer at a time for a file that several programs may
// change (a job, above all), and that they replace rather than edit in place.
//
// The lock is an advisory lock (flock) on a lock file beside the guarded
// file, ".NAME.lock" for NAME, so that it survives the guarded file being
// replaced by a rename. The kernel releases it when the holder's process ends,
// however it ends; a holder that lets go removes the lock file, and a lock
// file that a killed holder left is taken over by the next one. The holder
// writes its process id into the lock file, so that a program that has to
// wait can say who holds the lock. Locks belong to the object, not to the
// process: two objects of one process (two threads of a server) exclude each
// other as two programs do.
//
// Usage: a command that changes a job holds the lock of the job's database
// file from before it reads what it changes until the change is stored; a
// long-running program (a survey, a server) takes it only for each store and
// reads again, under the lock, what it must not overwrite.
//
//     CFileLock lock;
//     if (!lock.Lock(databasePath, 3000)) report(lock.nHolderPid());
//     ... read, change, save ...
//     lock.Unlock();  // or let it go out of scope
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();  // lets the lock go
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock of guarded, waiting up to waitMs milliseconds while
    // another holder keeps it. TRUE when held. FALSE when another holder kept
    // it all that time (nHolderPid names it when known, nError is 0) or when
    // the lock file cannot be made or opened (nError gives the reason, an
    // errno value). A lock already held by this object is let go first.
    [[nodiscard]] BOOL Lock(const CString& guarded, DWORD waitMs);
    // Lets the lock go and removes the lock file; nothing when not held.
    void Unlock();
    BOOL IsLocked() const { return m_fd >= 0; }

    // After a failed Lock: the process id of the holder (0 when unknown) and
    // the reason the lock file could not be used (0 when it was busy).
    long nHolderPid() const { return m_nHolderPid; }
    int nError() const { return m_nError; }

    // The lock file that guards path: ".NAME.lock" in its folder.
    static CString strLockPathOf(const CString& guarded);

private:
    int m_fd = -1;
    CString m_strLockPath;
    long m_nHolderPid = 0;
    int m_nError = 0;
};

KVRTK_API_END
