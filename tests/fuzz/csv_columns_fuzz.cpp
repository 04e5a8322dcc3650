// Feeds arbitrary named-column lists to the reader. The first byte chooses
// the columns (a fixed order, another order with a column passed over, or
// the header); the rest is the file. Promises: a list read gives points with
// names that fit and finite positions; a refused one gives no point and one
// line that names the file.
#include <cmath>

#include "kvrtk/exchange/csv_columns.h"
#include "kvrtk/exchange/list_fields.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    if (size == 0) return 0;
    static const char* const kLayouts[] = {"name,code,n,e,h", "e,-,h,name,n", "header"};
    kvexchange::ColumnLayout layout;
    std::string error;
    if (!kvexchange::bParseColumnLayout(kLayouts[data[0] % 3], layout, error)) std::abort();
    const CString path = kvfuzz::InputFile(data + 1, size - 1, "list.csv");
    std::vector<CPointArray> points;
    if (kvexchange::bReadColumnList(path, layout, points, error)) {
        for (const CPointArray& p : points) {
            const XYH g = p.m_GPSPoint.XYHGet();
            kvfuzz::Check(!p.m_strName.IsEmpty() && kvexchange::bNameFits(p.m_strName), "a stored name");
            kvfuzz::Check(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.h), "a finite position");
        }
    } else {
        kvfuzz::Check(points.empty(), "nothing from a refused list");
        kvfuzz::Check(error.find(path.ToUtf8()) == 0 && error.find('\n') == std::string::npos, "one line naming the file");
    }
    return 0;
}
