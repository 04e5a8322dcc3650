// Helpers of the data-model tests: the datum library's process-wide state put
// back after each test, a recording row store, and archive and text-file
// round trips.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvrtk/platform/base/kvbase.h"
#include "common/archive_roundtrip.h"
#include "common/temp_dir.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/job_database.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace kvmodeltest {

// Saves the conversion state, language and direction flag; puts them back.
class DatumStateGuard {
public:
    DatumStateGuard()
        : m_system(GetCurSystem()), m_newDatum(pGetNewDatum()), m_egm(pGetEgm()),
          m_shift(GetShiftPar()), m_refPt(pGetRefPt()), m_dir(bGetDir()), m_lang(nGetLang()) {}
    ~DatumStateGuard() {
        SetSystem(m_system);
        pSetNewDatum(m_newDatum);
        SetEgm(m_egm);
        SetShiftPar(m_shift);
        vSetRefPt(m_refPt);
        vSetDir(m_dir);
        nSetLang(m_lang);
    }

private:
    SYSTEM_PARAMETERS m_system;
    CDatumNew* m_newDatum;
    CEgmModule* m_egm;
    XYH m_shift;
    CRefPt* m_refPt;
    int m_dir;
    int m_lang;
};

// A fresh job database in a temporary folder with the job tables, the
// database row store installed and the datum library's state kept; all put
// back after the test.
class JobTables : public testing::Test {
protected:
    void SetUp() override {
        CJobDatabase db;
        ASSERT_TRUE(db.DataBase_Open(m_dir.file(L"job.rpb")));
        ASSERT_TRUE(CJobDatabase::DataBase_Creat_Tables());
        m_oldStore = kvInstallJobDbRowStore(true);
        CJobDatabase::m_bTransaction = 1;
    }
    void TearDown() override {
        kvSetPointRowStore(m_oldStore);
        CJobDatabase::DataBase_Close();
    }

    kvtest::TempDir m_dir;
    DatumStateGuard m_state;
    IPointRowStore* m_oldStore = nullptr;
};

// A Gauss grid with central meridian 117 degrees east on WGS-84, no datum
// transformation: a realistic system whose conversions are easy to check.
inline SYSTEM_PARAMETERS GaussSystem117() {
    SYSTEM_PARAMETERS p;
    p.dL0 = 117.0 * 3.14159265358979323846 / 180.0;
    p.dE0 = 500000.0;
    return p;
}

inline double Rad(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }

// Records the single-row writes; each kind can be told to refuse.
class RecordingStore : public IPointRowStore {
public:
    RecordingStore() : m_old(kvSetPointRowStore(this)) {}
    ~RecordingStore() override { kvSetPointRowStore(m_old); }

    bool bAddPoint(int groupIndex, CPointArray& point) override {
        adds.push_back({groupIndex, point.m_strName});
        if (refuseAdd) return false;
        point.vSetDbIndex(++lastRow);
        return true;
    }
    bool bReplacePoint(int groupIndex, CPointArray& newPoint, CPointArray& oldPoint) override {
        replaces.push_back({groupIndex, newPoint.m_strName, oldPoint.m_strName});
        if (refuseReplace) return false;
        newPoint.vSetDbIndex(++lastRow);
        return true;
    }
    bool bUpdateShift(int groupIndex, const CRefPt& refPt) override {
        shifts.push_back({groupIndex, refPt.m_Shiftxyh});
        return !refuseShift;
    }

    struct Add { int group; CString name; };
    struct Replace { int group; CString newName; CString oldName; };
    struct Shift { int group; XYH shift; };
    std::vector<Add> adds;
    std::vector<Replace> replaces;
    std::vector<Shift> shifts;
    bool refuseAdd = false;
    bool refuseReplace = false;
    bool refuseShift = false;
    int lastRow = 0;

private:
    IPointRowStore* m_old;
};

// Counts MessageBeep calls while alive.
class BeepCounter {
public:
    BeepCounter() : m_old(kvSetBeepSink([this](UINT) { ++count; })) {}
    ~BeepCounter() { kvSetBeepSink(m_old); }
    int count = 0;

private:
    KvBeepSink m_old;
};

using Bytes = std::vector<BYTE>;

template <class T>
Bytes StoreBytes(T& object) {
    return kvtest::Store(object);
}

template <class T>
void LoadBytes(T& object, const Bytes& bytes) {
    kvtest::Load(object, bytes);
}

// Little-endian byte builder for expected archive images.
class ByteBuilder {
public:
    template <class V>
    ByteBuilder& operator<<(V value) {
        BYTE raw[sizeof(V)];
        std::memcpy(raw, &value, sizeof(V));
        bytes.insert(bytes.end(), raw, raw + sizeof(V));
        return *this;
    }
    ByteBuilder& Text(const std::u16string& text) {  // the framework's tagged string form, short texts
        *this << BYTE(0xFF) << WORD(0xFFFE) << BYTE(text.size());
        for (char16_t c : text) *this << WORD(c);
        return *this;
    }
    Bytes bytes;
};

// Writes with vWriteFile in a fresh file and returns the file's text (UTF-8).
template <class T>
std::string WriteText(const kvtest::TempDir& dir, const T& object, const wchar_t* name = L"record.txt") {
    CStdioFileCe out;
    EXPECT_TRUE(out.Open(dir.file(name), L"wt"));
    object.vWriteFile(out);
    EXPECT_TRUE(out.Close());
    return kvtest::ReadFileBytes(dir.native(CString(name).ToUtf8()));
}

// Reads the given text with bReadFile.
template <class T>
BOOL ReadText(const kvtest::TempDir& dir, T& object, const std::string& text,
              const wchar_t* name = L"input.txt") {
    kvtest::WriteFileBytes(dir.native(CString(name).ToUtf8()), text);
    CStdioFileCe in;
    EXPECT_TRUE(in.Open(dir.file(name), L"rt"));
    return object.bReadFile(in);
}

// Splits text at CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The first `n` lines of a text written with CR LF.
inline std::string FirstLines(const std::string& text, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n; ++i) {
        pos = text.find("\r\n", pos);
        if (pos == std::string::npos) return text;
        pos += 2;
    }
    return text.substr(0, pos);
}

inline size_t LineCount(const std::string& text) { return Lines(text).size(); }

}  // namespace kvmodeltest
