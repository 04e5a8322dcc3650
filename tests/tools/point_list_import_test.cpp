// kvrtk import of point lists as other programs write them: what is taken,
// what is passed over, and the one line that refuses a file while the job
// stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "tools/kvrtk_runner.h"

namespace {

using kvtest::RunKvrtk;
using kvtest::TempDir;

class PointListImport : public ::testing::Test {
protected:
    void SetUp() override { NewJob("job.rpb"); }
    // A job in UTM zone 50N holding the point KEEP.
    void NewJob(const std::string& name) {
        m_job = m_dir.native(name);
        ASSERT_EQ(RunKvrtk(m_dir, "new '" + Job() + "' --system UTM50N").status, 0);
        ASSERT_EQ(RunKvrtk(m_dir, "add-point '" + Job() + "' KEEP 3500000 500000 10").status, 0);
    }
    const std::string& Job() const { return m_job; }
    // What the job shows: its summary and its points.
    std::string Shown() {
        return RunKvrtk(m_dir, "info '" + Job() + "'").out + RunKvrtk(m_dir, "list '" + Job() + "'").out;
    }
    std::string Points() { return RunKvrtk(m_dir, "list '" + Job() + "'").out; }
    std::string Input(const std::string& bytes) {
        const std::string path = m_dir.native("list.txt");
        kvtest::WriteFileBytes(path, bytes);
        return path;
    }
    TempDir m_dir;
    std::string m_job;
};

// A 201-byte name and a name of 67 CJK characters (201 bytes in UTF-8): one
// byte more than a point name holds.
const std::string kLongName(201, 'N');
std::string CjkName() {
    std::string name;
    for (int i = 0; i < 67; ++i) name += "\xE6\xB5\x8B";  // 测
    return name;
}

// Every case is refused with one line naming the file, the line and the
// field, exit 1, and the job shows exactly what it showed before.
TEST_F(PointListImport, FaultsRefuseTheWholeFile) {
    const std::string g1 = "G1,3500010,500010,1\n";
    const std::string w1 = "W1,22.30,114.10,5\n";
    const struct {
        std::string text;
        std::string options;
        std::string message;  // after "FILE: "
    } cases[] = {
        {g1 + "A,abc,500000,1\n", "--format 0", "line 2: field 2 (X) is not a number: \"abc\""},
        {g1 + "A,1e400,500000,1\n", "--format 0", "line 2: field 2 (X) is not a number: \"1e400\""},
        {g1 + "A,3500000,nan,1\n", "--format 0", "line 2: field 3 (Y) is not a number: \"nan\""},
        {g1 + "A,3500000,500000,inf\n", "--format 0", "line 2: field 4 (H) is not a number: \"inf\""},
        {g1 + "A,3500000,500000\n", "--format 0", "line 2: field 4 (H) is missing"},
        {g1 + "A,7x,500000,1\n", "--format 0", "line 2: field 2 (X) is not a number: \"7x\""},
        {g1 + "A,C,3500000,500000,1\n", "--format 0", "line 2: field 2 (X) is not a number: \"C\""},
        {"G1 3500010 500010 1\nA 3500000 500000\n", "--format 3", "line 2: field 4 (H) is missing"},
        {"3500000,500000,1,A\n3500000,x,1,B\n", "--power", "line 2: field 2 (Y) is not a number: \"x\""},
        {g1 + ",3500000,500000,1\n", "--format 0", "line 2: the point has no name"},
        // A header is only ever the first line.
        {g1 + "Name,North,East,Elev\n", "--format 0", "line 2: field 2 (X) is not a number: \"North\""},
        // Off the globe.
        {g1 + "FAR,1e15,1e15,0\n", "--format 0 --to-wgs84",
         "line 2: point \"FAR\": the position lies off the globe in the job's coordinate system"},
        {"FAR,1e15,1e15,0\n", "--format 0",
         "line 1: point \"FAR\": the position lies off the globe in the job's coordinate system"},
        {w1 + "W2,91,114,5\n", "--format 0 --wgs84", "line 2: field 2 (latitude) is beyond 90 degrees"},
        {w1 + "W2,22,400,5\n", "--format 0 --wgs84", "line 2: field 3 (longitude) is beyond 180 degrees"},
        {w1 + "W2,22.9999,114,5\n", "--format 0 --wgs84",
         "line 2: field 2 (latitude) has 99 minutes (DDD.MMSSsss): \"22.9999\""},
        {w1 + "W2,22.3060,114,5\n", "--format 0 --wgs84",
         "line 2: field 2 (latitude) has 60 seconds (DDD.MMSSsss): \"22.3060\""},
        {w1 + "W2,22.30,114.1075E,5\n", "--format 0 --wgs84",
         "line 2: field 3 (longitude) has 75 seconds (DDD.MMSSsss): \"114.1075E\""},
        // Names longer than the stored field are refused, never cut.
        {g1 + kLongName + ",3500000,500000,1\n", "--format 0",
         "line 2: point \"" + std::string(40, 'N') + "...\": the name is longer than the 200 bytes a point name can hold"},
        {g1 + CjkName() + ",3500000,500000,1\n", "--format 0",
         "line 2: point \"" + CjkName().substr(0, 39) + "...\": the name is longer than the 200 bytes a point name can hold"},
        // A line longer than the cap is an error, not two points.
        {g1 + "L," + std::string(70000, '1') + ",500000,1\n", "--format 0",
         "line 2: the line is longer than 65536 characters"},
        {"L," + std::string(70000, '1') + ",500000,1", "--format 0", "line 1: the line is longer than 65536 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const std::string before = Shown();
        const std::string path = Input(c.text);
        const auto r = RunKvrtk(m_dir, "import '" + Job() + "' '" + path + "' " + c.options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "kvrtk: " + path + ": " + c.message + "; the job is unchanged\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Shown(), before);
    }
}

// What is passed over or split: the points the job gains, and the note.
TEST_F(PointListImport, HeadersBlankLinesAndLineEnds) {
    const struct {
        std::string text;
        std::string options;
        std::string added;  // the list lines the job gains (after KEEP)
        std::string note;   // stderr
    } cases[] = {
        {"Name,Code,North,East,Elev\nA,c,3500010,500010,1\nB,c,3500020,500020,2\n\n", "--format 1",
         "A\tc\t3500010.0000\t500010.0000\t1.0000\nB\tc\t3500020.0000\t500020.0000\t2.0000\n",
         "line 1: header line skipped"},
        {"\n  \nA,3500010,500010,1\n\n\t\nB,3500020,500020,2\n\n\n", "--format 0",
         "A\t?\t3500010.0000\t500010.0000\t1.0000\nB\t?\t3500020.0000\t500020.0000\t2.0000\n", ""},
        {"P1,3500001,500002,3\rP2,3500005,500006,7\r", "--format 0",
         "P1\t?\t3500001.0000\t500002.0000\t3.0000\nP2\t?\t3500005.0000\t500006.0000\t7.0000\n", ""},
        {"P1,3500001,500002,3\r\rP2,3500005,500006,7", "--format 0",
         "P1\t?\t3500001.0000\t500002.0000\t3.0000\nP2\t?\t3500005.0000\t500006.0000\t7.0000\n", ""},
        {"X,Y,H,Name\r\n3500001,500002,3,J1\r\n", "--power", "J1\tPower\t3500001.0000\t500002.0000\t3.0000\n",
         "line 1: header line skipped"},
        {std::string(200, 'N') + ",3500001,500002,3\n", "--format 0",
         std::string(200, 'N') + "\t?\t3500001.0000\t500002.0000\t3.0000\n", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        NewJob("case" + std::to_string(++n) + ".rpb");
        const std::string before = Points();
        const std::string path = Input(c.text);
        const auto r = RunKvrtk(m_dir, "import '" + Job() + "' '" + path + "' " + c.options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.note.empty() ? std::string() : "kvrtk: " + path + ": " + c.note + "\n");
        EXPECT_EQ(Points(), before + c.added);
    }
}

// The file itself: one line with the reason, and the job unchanged.
TEST_F(PointListImport, FilesThatCannotBeRead) {
    const std::string folder = m_dir.native("folder");
    kvtest::RunCommand("mkdir '" + folder + "'");
    const struct {
        std::string path, message;
    } cases[] = {
        {folder, folder + ": is a folder, not a regular file"},
        {"/dev/zero", "/dev/zero: is a device, not a regular file"},
        {m_dir.native("none.txt"), m_dir.native("none.txt") + ": no such file"},
    };
    for (const char* kind : {"--format 0", "--project"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path + " " + kind);
            const std::string before = Shown();
            const auto r = RunKvrtk(m_dir, "import '" + Job() + "' '" + c.path + "' " + kind);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "kvrtk: " + c.message + "\n");
            EXPECT_EQ(Shown(), before);
        }
    }
}

}  // namespace
