// Opening, creating and saving jobs for the kvrtk commands, with the failure
// rules of the command line: one clear reason, and no job file changed when a
// command fails.
#pragma once
#include <memory>
#include <string>

class CRTKDoc;
class CDatumNew;

namespace kvtool {

struct JobFiles {
    std::string archive;   // the ".rpb" path as given
    std::string database;  // the ".db" beside it
};

JobFiles JobFilesOf(const std::string& archivePath);

// Opens an existing job. Refuses (with the reason in error) a missing archive,
// a missing database, a file that is not a job archive, an archive of another
// version, and a database that cannot be read.
std::unique_ptr<CRTKDoc> OpenJob(const std::string& path, std::string& error);

// Creates a new job with the given current coordinate system. Refuses to
// overwrite an existing archive or database; on failure nothing is left behind.
std::unique_ptr<CRTKDoc> CreateJob(const std::string& path, const CDatumNew& system, std::string& error);

// Writes the archive; the database is already up to date.
bool SaveJob(CRTKDoc& doc, std::string& error);

}  // namespace kvtool
