// Feeds arbitrary bytes to the job archive reader. The job database is an
// in-memory one, emptied before each input, so archives of every version run
// as far as their content allows.
#include <cstddef>
#include <cstdint>

#include <cstring>

#include "kvrtk/job.h"
#include "kvrtk/support.h"

namespace {

bool Setup() {
    kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
    Logger::SetLogFilePath("/dev/null");
    g_JobDb.open(":memory:");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    // Older archives create the tables themselves; current ones find them.
    int32_t version = 0;
    if (size >= 4) std::memcpy(&version, data, 4);
    try {
        CJobDatabase::DataBase_Drop_Tables();
        if (version >= kArchiveVersion) CJobDatabase::DataBase_Creat_Tables();
    } catch (...) {
    }
    CRTKDoc doc;
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &doc;
    doc.Serialize(ar);
    pSetNewDatum(nullptr);
    return 0;
}
