#include "tools/kvrtk/job_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include "kvrtk/job.h"

namespace kvtool {

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

JobFiles JobFilesOf(const std::string& archivePath) {
    JobFiles f;
    f.archive = archivePath;
    f.database = kvNativePath(CJobDatabase::strDataBasePath(CString::FromUtf8(archivePath)));
    return f;
}

std::unique_ptr<CRTKDoc> OpenJob(const std::string& path, std::string& error) {
    JobFiles files = JobFilesOf(path);
    if (!exists(files.archive)) {
        error = path + ": no such job file";
        return nullptr;
    }
    if (isFolder(files.archive)) {
        error = path + ": is a folder, not a job file";
        return nullptr;
    }
    if (!exists(files.database)) {
        error = path + ": the job database " + files.database + " is missing";
        return nullptr;
    }
    auto doc = std::make_unique<CRTKDoc>();
    BOOL opened = FALSE;
    try {
        opened = doc->OnOpenDocument(CString::FromUtf8(path));
    } catch (CppSQLite3Exception& e) {
        error = path + ": the job database cannot be read (" + e.errorMessage() + ")";
        return nullptr;
    }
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
        error = path + ": the job database " + files.database + " cannot be read";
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
    if (exists(files.archive)) {
        error = path + ": already exists";
        return nullptr;
    }
    if (exists(files.database)) {
        error = path + ": a job database " + files.database + " already exists";
        return nullptr;
    }
    auto cleanUp = [&] {
        ::unlink(files.archive.c_str());
        ::unlink(files.database.c_str());
    };
    auto doc = std::make_unique<CRTKDoc>();
    try {
        if (!doc->DataBase_Open(CString::FromUtf8(path)) || !CJobDatabase::DataBase_Creat_Tables()) {
            CJobDatabase::DataBase_Close();
            cleanUp();
            error = path + ": cannot create the job database " + files.database;
            return nullptr;
        }
        doc->SetPathName(CString::FromUtf8(path));
        doc->vInitialDoc();
        doc->vSetCurNewDatum(system);
        if (!doc->DataBase_Record_CurNewDatum() || !doc->DataBase_Record_CurDatum()) {
            CJobDatabase::DataBase_Close();
            cleanUp();
            error = path + ": cannot write the coordinate system into the job database";
            return nullptr;
        }
    } catch (CppSQLite3Exception& e) {
        CJobDatabase::DataBase_Close();
        cleanUp();
        error = path + ": cannot create the job database (" + e.errorMessage() + ")";
        return nullptr;
    }
    if (!SaveJob(*doc, error)) {
        doc.reset();
        CJobDatabase::DataBase_Close();
        cleanUp();
        return nullptr;
    }
    return doc;
}

bool SaveJob(CRTKDoc& doc, std::string& error) {
    if (!doc.vSaveDocument()) {
        error = doc.GetPathName().ToUtf8() + ": cannot write the job file (" + doc.GetLastError().ToUtf8() + ")";
        return false;
    }
    return true;
}

}  // namespace kvtool
