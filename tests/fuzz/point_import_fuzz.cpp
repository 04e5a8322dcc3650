// Feeds arbitrary point lists to the grid, WGS-84 and power-line readers.
// The first byte chooses the reader (value % 3), the line format
// ((value / 3) % 10, so formats outside the table come up too) and, for grid
// lists, the WGS-84 storage (bit 7); the rest is the file. The job database
// is an in-memory one, emptied before each input. After every read the
// library and its table must agree and the transaction flag must be back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvrtk/job.h"
#include "kvrtk/support.h"

namespace {

std::string g_path;

bool Setup() {
    kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
    kvSetBeepSink([](UINT) {});
    Logger::SetLogFilePath("/dev/null");
    g_JobDb.open(":memory:");
    CJobDatabase::DataBase_Creat_Tables();
    kvInstallJobDbRowStore(true);
    g_path = "/tmp/kvrtk_point_import_fuzz_" + std::to_string(::getpid()) + ".txt";
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    if (size == 0) return 0;
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    try {
        g_JobDb.executeUpdate("delete from Table_GpsPtArray_Point_Array");
        g_JobDb.executeUpdate("delete from Table_GpsPtArray_Base");
    } catch (...) {
        return 0;
    }
    {
        CGPSPoints points;
        const CString path = CString::FromUtf8(g_path);
        const int format = (data[0] / 3) % 10;
        switch (data[0] % 3) {
        case 0: points.bGetPtFromFile(path, format, (data[0] & 0x80) ? TRUE : FALSE); break;
        case 1: points.bGet84PtFromFile(path, format); break;
        default: points.bGetPowerPtFromFile(path); break;
        }
        const int rows = g_JobDb.queryScalar("select count(1) from Table_GpsPtArray_Point_Array");
        if (CJobDatabase::m_bTransaction != 1 || rows != points.GetSize(FALSE)) std::abort();
    }
    return 0;
}
