// A fresh job database per test, a job document stand-in that owns point
// groups, stake points and a recycle bin, and the sqlite3 shell as an outside
// reader of the file.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kvrtk/platform/base/myobarray.h"
#include "common/temp_dir.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"
#include "kvrtk/support.h"

namespace kvtest {

// The libraries that the job document owns, as the database reaches them.
class TestJobDoc : public CJobDatabase {
public:
    CMyObArray m_groups;
    CMyObArray m_stakes;
    std::map<int, std::unique_ptr<CPointArray>> m_recycle;

    CGPSPointArray* Group(INT_PTR i) const { return dynamic_cast<CGPSPointArray*>(m_groups.GetAt(i)); }
    CPointArray* Stake(INT_PTR i) const { return dynamic_cast<CPointArray*>(m_stakes.GetAt(i)); }

protected:
    CMyObArray* pDbPointGroups() override { return &m_groups; }
    CMyObArray* pDbStakeList() override { return &m_stakes; }
    void vDbAddRecycled(int index, CPointArray* point) override { m_recycle[index].reset(point); }
};

// Runs SQL through the sqlite3 shell on a database file; returns its output.
inline std::string Shell(const std::string& db, const std::string& sql, int* status = nullptr) {
    static int counter = 0;
    const std::string script = db + ".shell" + std::to_string(++counter) + ".sql";
    WriteFileBytes(script, sql);
    std::string out = RunCommand("sqlite3 -batch '" + db + "' < '" + script + "' 2>&1", status);
    std::remove(script.c_str());
    return out;
}

// A point with every block and attachment filled with distinct values.
inline CPointArray FullPoint(const CString& name) {
    CPointArray p;
    p.m_strName = name;
    p.m_strCode = L"TREE 树";
    p.m_GPSPoint.Set_X_Y_H(3456789.1234567891, 512345.98765432101, 45.678901234567);
    p.m_GPSPoint.uSetCodType(CGPSPoint::kGrid);
    p.m_GPSPoint.vSetError(0.012, 0.0135, 0.025);
    p.m_GPSPoint.vSetTime(2345, 345678900);
    p.m_GPSPoint.vSetPDOP(1.8f);
    p.m_GPSPoint.vSetSatElev(17, 12.5f);
    p.m_GPSPoint.vSetCount(12);
    p.m_GPSPoint.vSetPosType(4);
    p.m_GPSPoint.vSetDiffDelay(1.3f);
    p.vSetPointType(CPointArray::kAsStaked);
    p.vSetStakeError(0.011, -0.022, 0.033);
    CAntType ant;
    ant.strType = L"HX-CSX601A";
    ant.nSurveyTo = 1;
    ant.fHeight = 1.8f;
    ant.fH0 = 0.0625f;
    ant.fH1 = 0.1f;
    ant.fH2 = 0.2f;
    ant.fH3 = 0.3f;
    p.vSetPtAntenna(ant);
    stDHProp prop;
    prop.fBase = 12.5f;
    prop.nType = 7;
    prop.strNote = L"pole 'A'";
    p.vSetDHProp(&prop);
    p.vSetEchoHeight(-3.25);
    p.vSetShowPtOption(0x0D);
    return p;
}

// Opens a fresh job database in a temporary folder with every table created,
// and points the failure log into the same folder.
class JobDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldLogPath = Logger::GetLogFilePath();
        Logger::SetLogFilePath(m_dir.native("logs.txt"));
        Logger::SetLogLevel(LOG_LEVEL_ERROR);
        ASSERT_TRUE(m_doc.DataBase_Open(m_dir.file(L"job.rpb")));
        if (CreateTables()) {
            ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
        }
    }
    void TearDown() override {
        CJobDatabase::DataBase_Close();
        CJobDatabase::m_bTransaction = 1;
        Logger::SetLogFilePath(m_oldLogPath);
    }
    virtual bool CreateTables() const { return true; }

    std::string DbPath() const { return m_dir.native("job.db"); }
    std::string Sql(const std::string& sql, int* status = nullptr) const { return Shell(DbPath(), sql, status); }
    std::string LogText() const { return ReadFileBytes(m_dir.native("logs.txt")); }

    TempDir m_dir;
    TestJobDoc m_doc;
    std::string m_oldLogPath;
};

}  // namespace kvtest
