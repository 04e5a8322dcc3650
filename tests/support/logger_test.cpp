// The failure log: threshold, line form with the local date carried, moving
// the file, and a path that cannot be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/temp_dir.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/win/win.h"

namespace {

SYSTEMTIME Utc(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    return st;
}

// Fixes the clock and the machine's time zone for one test.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_oldTz = tz;
        m_oldLevel = Logger::m_enLogLevel;
        m_oldPath = Logger::GetLogFilePath();
        Logger::SetLogLevel(LOG_LEVEL_ERROR);
        Logger::SetLogFilePath(m_dir.native("logs.txt"));
    }
    void TearDown() override {
        kvSetClock({});
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        Logger::SetLogLevel(m_oldLevel);
        Logger::SetLogFilePath(m_oldPath);
    }
    void SetZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    std::string LogText() const { return kvtest::ReadFileBytes(m_dir.native("logs.txt")); }

    kvtest::TempDir m_dir;
    bool m_hadTz = false;
    std::string m_oldTz;
    std::string m_oldPath;
    int m_oldLevel = 0;
};

TEST_F(LoggerTest, ThresholdDecidesWhatIsWritten) {
    Logger::SetLogLevel(2);
    Logger::Log(1, L"DataBase_Clear : %s", L"dropped");
    EXPECT_EQ(LogText(), "");
    Logger::Log(2, L"level %d", 2);
    Logger::SetLogLevel(0);
    Logger::Log(1, L"level %d", 1);
    const std::string text = LogText();
    EXPECT_NE(text.find(" level 2\n"), std::string::npos);
    EXPECT_NE(text.find(" level 1\n"), std::string::npos);
}

// The stamp is the machine's local time with the date carried: a failure at
// 20:30 UTC in a zone eight hours east lands on the next day at 4:30.
TEST_F(LoggerTest, LineCarriesLocalTimeWithTheDateCarried) {
    struct Case {
        const char* zone;
        SYSTEMTIME utc;
        const char* stamp;
    };
    const Case cases[] = {
        {"UTC0", Utc(2026, 12, 12, 20, 30, 5), "2026-12-12 20:30:5"},
        {"CST-8", Utc(2026, 12, 12, 20, 30, 5), "2026-12-13  4:30:5"},
        {"CST-8", Utc(2026, 12, 31, 23, 59, 59), "2027-1-1  7:59:59"},
        {"EST5", Utc(2027, 3, 1, 2, 0, 0), "2027-2-28 21:0:0"},
    };
    for (const Case& c : cases) {
        SetZone(c.zone);
        const SYSTEMTIME utc = c.utc;
        kvSetClock([utc] { return utc; });
        Logger::SetLogFilePath(m_dir.native(std::string("zone") + c.zone + ".txt"));
        Logger::Log(1, L"DB_Gps_AddOnePt : %s", L"SQLITE_FULL[13]: database or disk is full");
        EXPECT_EQ(kvtest::ReadFileBytes(m_dir.native(std::string("zone") + c.zone + ".txt")),
                  std::string(c.stamp) + " DB_Gps_AddOnePt : SQLITE_FULL[13]: database or disk is full\n")
            << c.zone;
        std::remove(m_dir.native(std::string("zone") + c.zone + ".txt").c_str());
    }
}

TEST_F(LoggerTest, WideMessagesAreWrittenAsUtf8AndAppended) {
    Logger::Log(1, L"%s", L"点名 O'Brien");
    Logger::Log(1, L"%s", L"second");
    const std::string text = LogText();
    EXPECT_NE(text.find(" \xE7\x82\xB9\xE5\x90\x8D O'Brien\n"), std::string::npos);
    EXPECT_EQ(text.rfind("second\n"), text.size() - 7);
    // Naming the same file again reopens it for appending.
    Logger::SetLogFilePath(m_dir.native("logs.txt"));
    Logger::Log(1, L"%s", L"third");
    EXPECT_NE(LogText().find("second\n"), std::string::npos);
    EXPECT_NE(LogText().find("third\n"), std::string::npos);
}

TEST_F(LoggerTest, NewPathClosesTheOldFileAndTakesTheNextMessage) {
    Logger::Log(1, L"%s", L"first");
    Logger::SetLogFilePath(m_dir.native("moved.txt"));
    Logger::Log(1, L"%s", L"after move");
    EXPECT_EQ(LogText().find("after move"), std::string::npos);
    EXPECT_NE(LogText().find("first"), std::string::npos);
    EXPECT_NE(kvtest::ReadFileBytes(m_dir.native("moved.txt")).find("after move\n"), std::string::npos);
}

TEST_F(LoggerTest, PathThatCannotBeOpenedDropsLinesQuietly) {
    Logger::SetLogFilePath(m_dir.native("no/such/folder/logs.txt"));
    EXPECT_EQ(Logger::m_hLogFile, nullptr);
    Logger::Log(1, L"%s", L"dropped");
    Logger::SetLogFilePath("");
    EXPECT_EQ(Logger::m_hLogFile, nullptr);
    Logger::Log(1, L"%s", L"dropped");
    // Naming a good path again brings the log back.
    Logger::SetLogFilePath(m_dir.native("logs.txt"));
    Logger::Log(1, L"%s", L"back");
    EXPECT_NE(LogText().find("back\n"), std::string::npos);
}

TEST_F(LoggerTest, DefaultFileIsInTheProgramFolder) {
    // The default is taken from the program folder, never the filesystem root.
    EXPECT_EQ(m_oldPath, (kvGetProgramFolder() + L"logs.txt").ToUtf8());
}

}  // namespace

namespace {

// Another program (a second kvrtk on the same job folder) appends to the log
// while this one holds it open: its lines stay, ours follow them.
TEST_F(LoggerTest, LinesAppendedMeanwhileByAnotherWriterAreKept) {
    Logger::Log(1, L"%s", L"ours one");
    kvtest::WriteFileBytes(m_dir.native("logs.txt"), LogText() + "theirs\n");
    Logger::Log(1, L"%s", L"ours two");
    const std::string text = LogText();
    const size_t theirs = text.find("theirs\n");
    ASSERT_NE(theirs, std::string::npos);
    EXPECT_LT(text.find("ours one\n"), theirs);
    EXPECT_GT(text.find("ours two\n"), theirs);
}

}  // namespace
