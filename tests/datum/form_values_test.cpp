// Values outside their usual range in the coordinate-system text forms read
// back as they were stored.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kvrtk/platform/base/kvbase.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

TEST(FormValues, AnyStoredTransformationTypeReadsBack) {
    kvtest::TempDir dir;
    const CString path = dir.file(L"system.txt");
    for (UINT type : {0u, 1u, 2u, 3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        CDatumNew d;
        CDatum c;
        d.uSevenPar = type;
        c.uSevenPar = type;
        {
            CStdioFileCe out;
            ASSERT_TRUE(out.Open(path.GetString(), "wt"));
            d.vWriteFile(out);
            c.vWriteFile(out);
            ASSERT_TRUE(out.Close());
        }
        CDatumNew rd;
        CDatum rc;
        CStdioFileCe in;
        ASSERT_TRUE(in.Open(path.GetString(), "rt"));
        ASSERT_TRUE(rd.bReadFile(in));
        ASSERT_TRUE(rc.bReadFile(in));
        EXPECT_EQ(rd.uSevenPar, type);
        EXPECT_EQ(rc.uSevenPar, type);
    }
}

TEST(FormValues, AnyStoredEquatorFlagReadsBack) {
    kvtest::TempDir dir;
    const CString path = dir.file(L"projection.txt");
    for (UINT flag : {0u, 1u, 0x80000000u, 0xFFFFFF9Cu}) {
        SCOPED_TRACE(flag);
        std::unique_ptr<CDatumBase> p(CDatumBase::pCreate(30));
        ASSERT_TRUE(p);
        p->uEquator = flag;
        {
            CStdioFileCe out;
            ASSERT_TRUE(out.Open(path.GetString(), "wt"));
            p->vWriteFile(out);
            ASSERT_TRUE(out.Close());
        }
        std::unique_ptr<CDatumBase> back(CDatumBase::pCreate(30));
        CStdioFileCe in;
        ASSERT_TRUE(in.Open(path.GetString(), "rt"));
        ASSERT_TRUE(back->bReadFile(in));
        EXPECT_EQ(back->uEquator, flag);
    }
}

}  // namespace
