// Run-time classes of the persistent model records: names, schemas, dynamic
// creation and the framework's object records.
#include <gtest/gtest.h>

#include <memory>

#include "model_fixture.h"

using namespace kvmodeltest;

// Checks that four model record classes are registered with the framework's run-time class table:
// each has the expected name and schema, can be found by name, and can be created dynamically as a
// serializable object of the same class. A point record is also written through an archive as an
// object pointer and read back as a new object that keeps its name and satellite elevation.
TEST(ModelClasses, NamesSchemasAndDynamicCreation) {
    struct Case {
        const CRuntimeClass* cls;
        const char* name;
        UINT schema;
    };
    const Case cases[] = {
        {RUNTIME_CLASS(CGPSPoint), "CGPSPoint", 2},
        {RUNTIME_CLASS(CRefPt), "CRefPt", 1},
        {RUNTIME_CLASS(CPointArray), "CPointArray", 1},
        {RUNTIME_CLASS(CGPSPointArray), "CGPSPointArray", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
        // The versionable flag is masked off so only the schema number is compared; CGPSPoint
        // expects 2 and the others 1.
        EXPECT_EQ(c.cls->m_wSchema & ~VERSIONABLE_SCHEMA, c.schema);
        EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls);
        std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(c.name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetRuntimeClass(), c.cls);
        EXPECT_TRUE(made->IsSerializable());
    }
}

TEST(ModelClasses, ObjectRecordRoundTrip) {
    CPointArray p(CGPSPoint(), 7, L"CAL1", L"");
    p.m_GPSPoint.vSetSatElev(12, 15.0f);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Storing through a pointer writes the class record as well, so the load can create a
        // CPointArray from the bytes alone; the caller owns that object, hence the unique_ptr.
        ar << &p;
        ar.Close();
    }
    CMemFile in(file.Data());
    CArchive ar(&in, CArchive::load);
    CPointArray* raw = nullptr;
    ar >> raw;
    std::unique_ptr<CPointArray> back(raw);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strName, L"CAL1");
    SatElev s;
    ASSERT_TRUE(back->m_GPSPoint.bGetSatElev(s));
    EXPECT_EQ(s.uSat, 12);
}
