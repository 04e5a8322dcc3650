// A new job in a scratch folder for benchmarks that fill a job once and time
// what is done with it: the folder, the job database with its tables and the
// document, all removed again at the end of the program.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kvrtk/job.h"
#include "kvrtk/job_database.h"

namespace kvbench {

class ScratchJob {
public:
    // tag names the folder (/tmp/kvrtk-bench-TAG-XXXXXX).
    explicit ScratchJob(const std::string& tag) {
        std::string pattern = "/tmp/kvrtk-bench-" + tag + "-XXXXXX";
        m_folder = mkdtemp(pattern.data()) ? pattern : "/tmp";
        m_doc = std::make_unique<CRTKDoc>();
        const CString path = CString::FromUtf8(file("bench.rpb"));
        m_doc->DataBase_Open(path);
        CJobDatabase::DataBase_Creat_Tables();
        m_doc->SetPathName(path);
        m_doc->SetTitle(L"bench");
        m_doc->vInitialDoc();
    }
    ~ScratchJob() {
        m_doc.reset();
        CJobDatabase::DataBase_Close();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    ScratchJob(const ScratchJob&) = delete;
    ScratchJob& operator=(const ScratchJob&) = delete;

    CRTKDoc& doc() { return *m_doc; }
    std::string file(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
    std::unique_ptr<CRTKDoc> m_doc;
};

}  // namespace kvbench
