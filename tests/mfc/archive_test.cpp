#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/archive_roundtrip.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

std::vector<BYTE> store(const std::function<void(CArchive&)>& write) { return kvtest::StoreWith(write); }

std::vector<BYTE> hex(std::initializer_list<int> bytes) {
    std::vector<BYTE> v;
    for (int b : bytes) v.push_back(static_cast<BYTE>(b));
    return v;
}

CString loadString(const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CString s;
    ar >> s;
    return s;
}

struct LengthCase {
    int length;
    std::vector<BYTE> prefix;  // tag and length bytes
};

}  // namespace

TEST(ArchiveString, LengthPrefixesAtEveryBoundary) {
    const std::vector<LengthCase> cases = {
        {0, hex({0xFF, 0xFE, 0xFF, 0x00})},
        {254, hex({0xFF, 0xFE, 0xFF, 0xFE})},
        {255, hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
        {300, hex({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01})},
        {65534, hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CString s(L'x', c.length);
        auto bytes = store([&](CArchive& ar) { ar << s; });
        ASSERT_EQ(bytes.size(), c.prefix.size() + 2u * static_cast<size_t>(c.length));
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);
        for (size_t i = c.prefix.size(); i < bytes.size(); i += 2) {
            ASSERT_EQ(bytes[i], 'x');
            ASSERT_EQ(bytes[i + 1], 0);
        }
        EXPECT_EQ(loadString(bytes), s);
    }
}

TEST(ArchiveString, ChineseTextIsUtf16LittleEndian) {
    auto bytes = store([](CArchive& ar) { ar << CString(L"测试点"); });
    EXPECT_EQ(bytes, hex({0xFF, 0xFE, 0xFF, 0x03, 0x4B, 0x6D, 0xD5, 0x8B, 0xB9, 0x70}));
    EXPECT_EQ(loadString(bytes), CString(L"测试点"));
}

TEST(ArchiveString, CharactersBeyondTheBasicPlaneUseSurrogatePairs) {
    CString s(L"a\U00020BB7b");
    auto bytes = store([&](CArchive& ar) { ar << s; });
    EXPECT_EQ(bytes, hex({0xFF, 0xFE, 0xFF, 0x04, 'a', 0, 0x42, 0xD8, 0xB7, 0xDF, 'b', 0}));
    EXPECT_EQ(loadString(bytes), s);
}

TEST(ArchiveString, UntaggedByteFormReadsBack) {
    EXPECT_EQ(loadString(hex({0x03, 'a', 'b', 'c'})), CString(L"abc"));
    EXPECT_EQ(loadString(hex({0x00})), CString());
    std::vector<BYTE> longForm = hex({0xFF, 0x2C, 0x01});
    longForm.insert(longForm.end(), 300, 'q');
    EXPECT_EQ(loadString(longForm), CString(L'q', 300));
    // UTF-8 bytes in the byte form: the platform's narrow code page.
    EXPECT_EQ(loadString(hex({0x03, 0xE6, 0xB5, 0x8B})), CString(L"测"));
}

TEST(ArchiveString, TruncatedStringsThrowEndOfFile) {
    const std::vector<std::vector<BYTE>> truncated = {
        {},
        hex({0xFF}),
        hex({0xFF, 0xFE}),
        hex({0xFF, 0xFE, 0xFF}),
        hex({0xFF, 0xFE, 0xFF, 0x02, 'a', 0}),
        hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),  // claims 2 GiB
        hex({0x05, 'a'}),
    };
    for (const auto& bytes : truncated) {
        try {
            loadString(bytes);
            ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

TEST(ArchivePrimitives, LittleEndianWidths) {
    auto bytes = store([](CArchive& ar) {
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<int>(-2)
           << static_cast<unsigned>(0x89ABCDEF) << 1.0f << 1.0;
    });
    EXPECT_EQ(bytes, hex({0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x00, 0x00, 0x80,
                          0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    BYTE b;
    WORD w;
    int i;
    unsigned u;
    float f;
    double d;
    ar >> b >> w >> i >> u >> f >> d;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x89ABCDEFu);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
    EXPECT_THROW(ar >> b, CArchiveException);
}

// A small serialisable class for the object-record tests.
class CArchTestItem : public CObject {
    DECLARE_SERIAL(CArchTestItem)
public:
    int value = 0;
    std::unique_ptr<CString> label;  // loaded only when value is odd
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            if (value & 1) ar << (label ? *label : CString());
        } else {
            ar >> value;
            if (value & 1) {
                label = std::make_unique<CString>();
                ar >> *label;
            }
        }
    }
};
IMPLEMENT_SERIAL(CArchTestItem, CObject, 1)

TEST(ArchiveObjects, ClassRecordsAndBackReferences) {
    CArchTestItem a, b;
    a.value = 2;
    b.value = 4;
    auto bytes = store([&](CArchive& ar) { ar << &a << &b << &a << static_cast<const CObject*>(nullptr); });
    std::vector<BYTE> expected = hex({0xFF, 0xFF, 0x01, 0x00, 0x0D, 0x00});
    for (char c : std::string("CArchTestItem")) expected.push_back(static_cast<BYTE>(c));
    for (int x : {0x02, 0, 0, 0, 0x01, 0x80, 0x04, 0, 0, 0, 0x02, 0x00, 0x00, 0x00}) expected.push_back(static_cast<BYTE>(x));
    EXPECT_EQ(bytes, expected);

    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CArchTestItem *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr;
    ar >> p1 >> p2 >> p3 >> p4;
    std::unique_ptr<CArchTestItem> own1(p1), own2(p2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->value, 2);
    EXPECT_EQ(p2->value, 4);
    EXPECT_EQ(p3, p1);
    EXPECT_EQ(p4, nullptr);
}

TEST(ArchiveObjects, UnknownClassAndTruncatedObjectFailWithoutLeaking) {
    CArchTestItem odd;
    odd.value = 3;
    odd.label = std::make_unique<CString>(L"a label long enough to matter");
    auto bytes = store([&](CArchive& ar) { ar << &odd; });
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        CMemFile file(part);
        CArchive ar(&file, CArchive::load);
        CArchTestItem* p = nullptr;
        EXPECT_THROW(ar >> p, CArchiveException) << "cut at " << cut;
    }
    auto renamed = bytes;
    renamed[6] = 'X';  // "XArchTestItem" is not a registered class
    CMemFile file(renamed);
    CArchive ar(&file, CArchive::load);
    CArchTestItem* p = nullptr;
    try {
        ar >> p;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

TEST(ArchiveFile, LargeContentThroughADiskFile) {
    char tmpl[] = "/tmp/kvrtk-archive-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    CString path = CString::FromUtf8(tmpl);
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < 100000; ++i) ar << i << static_cast<double>(i) / 7.0;
        ar.Close();
        f.Close();
    }
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeRead));
    CArchive ar(&f, CArchive::load);
    for (int i = 0; i < 100000; ++i) {
        int v;
        double d;
        ar >> v >> d;
        ASSERT_EQ(v, i);
        ASSERT_EQ(d, static_cast<double>(i) / 7.0);
    }
    int extra;
    EXPECT_THROW(ar >> extra, CArchiveException);
    f.Close();
    unlink(tmpl);
}
