// Feeds arbitrary bytes to the project-file reader as the file of an import
// into a new job. The job database is an in-memory one whose tables are made
// once and emptied before each input; message boxes and the log go nowhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kvrtk/job.h"
#include "kvrtk/support.h"

namespace {

std::string g_path;

bool Setup() {
    kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
    Logger::SetLogFilePath("/dev/null");
    char folder[] = "/tmp/kvrtk-prj-fuzz-XXXXXX";
    if (!mkdtemp(folder)) return false;
    kvSetProgramFolder(CString::FromUtf8(folder));
    g_path = std::string(folder) + "/input.rpt";
    g_JobDb.open(":memory:");
    return CJobDatabase::DataBase_Creat_Tables();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    if (!ready) return 0;
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CJobDatabase::DataBase_Clear();
    CRTKDoc doc;
    doc.vInitialDoc();
    doc.bImportPrjFile(CString::FromUtf8(g_path));
    pSetNewDatum(nullptr);
    return 0;
}
