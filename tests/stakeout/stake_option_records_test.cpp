// Option records of the point, line and route stakeout screens: defaults,
// flag accessors and archive forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/archive_roundtrip.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/platform/mfc/mfc.h"

namespace {

using kvtest::Store;

using kvtest::Load;

// One flag: which byte and bit, its setters and getters, and its default.
template <class T>
struct Flag {
    // Label passed to SCOPED_TRACE, so a failing expectation names the flag it belongs to.
    const char* name;
    // Pointer to the byte member of T that holds the flag. CheckFlags reads that byte directly to
    // prove that a setter touched only this flag's bit.
    BYTE T::*byte;
    // Mask of the flag within that byte. Each entry has exactly one bit set, so XOR with it flips
    // only this flag.
    BYTE bit;
    // State the getter must report on a freshly constructed record. It is also the state that
    // vInit must restore.
    bool defaultOn;
    // BOOL setter. CheckFlags calls it with the opposite of the default and then with 2, so it
    // must treat any non-zero value as on.
    std::function<void(T&, BOOL)> set;
    std::function<void(T&, CString)> setText;  // empty: no text setter
    // BOOL getter. It must return exactly TRUE or FALSE, not merely some non-zero value.
    std::function<BOOL(const T&)> get;
    std::function<bool(const T&)> get1;        // empty: no bool getter
};

// For each flag, runs its whole cycle on a fresh record: default, flip, raw byte check, any
// non-zero sets, text forms, and vInit.
template <class T>
void CheckFlags(const std::vector<Flag<T>>& flags) {
    for (const auto& f : flags) {
        SCOPED_TRACE(f.name);
        T rec;
        // Compared through != 0 so that the default check accepts any non-zero BOOL. The exact
        // TRUE/FALSE checks come later.
        EXPECT_EQ(f.get(rec) != 0, f.defaultOn);
        // The whole byte is kept, not just the bit. This lets the XOR check catch a setter that
        // disturbs a neighbouring flag, and lets the vInit check compare the entire byte.
        const BYTE before = rec.*f.byte;
        f.set(rec, !f.defaultOn);
        // Worked example: PtName in CStakePtOption starts with the byte at 0xFD and the 0x02 bit
        // clear, so setting it must give exactly 0xFF.
        EXPECT_EQ(rec.*f.byte, static_cast<BYTE>(before ^ f.bit));  // only its own bit moves
        // Checked against TRUE/FALSE exactly, so a getter that returns the raw masked bit (for
        // example 0x04) would fail here.
        EXPECT_EQ(f.get(rec), f.defaultOn ? FALSE : TRUE);
        if (f.get1) {
            EXPECT_EQ(f.get1(rec), !f.defaultOn);
        }
        f.set(rec, 2);  // any non-zero value sets
        EXPECT_EQ(f.get(rec), TRUE);
        // Text setters take only the word true, in either case shown. "yes" and "1" clear the
        // flag, and the sequence ends with the flag on.
        if (f.setText) {
            f.setText(rec, L"yes");
            EXPECT_EQ(f.get(rec), FALSE);
            f.setText(rec, L"true");
            EXPECT_EQ(f.get(rec), TRUE);
            f.setText(rec, L"1");
            EXPECT_EQ(f.get(rec), FALSE);
            f.setText(rec, L"TRUE");
            EXPECT_EQ(f.get(rec), TRUE);
        }
        // The flag has been changed several times by now. vInit must return the whole byte to the
        // constructor's value saved in before.
        rec.vInit();
        EXPECT_EQ(rec.*f.byte, before);
    }
}

// Checks constructor defaults, then shows that vInit resets every option field but leaves the
// stored coordinate alone.
TEST(StakePtOption, DefaultsAndInit) {
    CStakePtOption opt;
    EXPECT_DOUBLE_EQ(opt.m_dLength, 0.02);
    EXPECT_EQ(opt.m_nDisplay[0], 0);
    EXPECT_EQ(opt.m_nDisplay[1], 1);
    EXPECT_EQ(opt.m_nDisplay[2], 0);
    EXPECT_EQ(opt.m_nDisplay[3], 0);
    // 0xFD is every m_byFlag1 bit except 0x02, which matches the flag table below, where only
    // PtName defaults off.
    EXPECT_EQ(opt.m_byFlag1, 0xFD);
    // 0x07 turns on NorthDir (0x01), Center (0x02) and StakeNext (0x04), the three m_byFlag2 flags
    // in the table.
    EXPECT_EQ(opt.m_byFlag2, 0x07);
    EXPECT_EQ(opt.m_xyh, XYH(0, 0, 0));
    EXPECT_EQ(opt.m_nValue, 0);
    // vInit restores everything except the coordinate.
    opt.m_dLength = 5;
    opt.m_nDisplay[1] = 0;
    opt.m_byFlag1 = 0;
    opt.m_byFlag2 = 0;
    // The text is set here only to prove that vInit clears it to the empty string.
    opt.m_strText = L"t";
    // The coordinate is set and then expected back unchanged after vInit, unlike every other field
    // set above.
    opt.m_xyh = XYH(1, 2, 3);
    opt.vInit();
    EXPECT_DOUBLE_EQ(opt.m_dLength, 0.02);
    EXPECT_EQ(opt.m_nDisplay[1], 1);
    EXPECT_EQ(opt.m_byFlag1, 0xFD);
    EXPECT_EQ(opt.m_byFlag2, 0x07);
    EXPECT_EQ(opt.m_strText, L"");
    EXPECT_EQ(opt.m_xyh, XYH(1, 2, 3));
}

TEST(StakePtOption, FlagAccessors) {
    using T = CStakePtOption;
    // Each row gives name, byte, bit, default, BOOL setter, text setter, BOOL getter and bool
    // getter. {} marks an accessor the class lacks for that flag, and CheckFlags skips it.
    CheckFlags<T>({
        {"Check", &T::m_byFlag1, 0x01, true, [](T& r, BOOL v) { r.vSetCheck(v); },
         [](T& r, CString s) { r.vSetCheck(s); }, [](const T& r) { return r.bGetCheck(); },
         [](const T& r) { return r.bGetCheck1(); }},
        {"PtName", &T::m_byFlag1, 0x02, false, [](T& r, BOOL v) { r.vSetPtName(v); }, {},
         [](const T& r) { return r.bGetPtName(); }, [](const T& r) { return r.bGetPtName1(); }},
        {"PtCode", &T::m_byFlag1, 0x04, true, [](T& r, BOOL v) { r.vSetPtCode(v); }, {},
         [](const T& r) { return r.bGetPTCode(); }, [](const T& r) { return r.bGetPTCode1(); }},
        {"SaveError", &T::m_byFlag1, 0x08, true, [](T& r, BOOL v) { r.vSetSaveError(v); },
         [](T& r, CString s) { r.vSetSaveError(s); }, [](const T& r) { return r.bGetSaveError(); },
         [](const T& r) { return r.bGetSaveError1(); }},
        {"DisCircle", &T::m_byFlag1, 0x10, true, [](T& r, BOOL v) { r.vSetDisCircle(v); },
         [](T& r, CString s) { r.vSetDisCircle(s); }, [](const T& r) { return r.bGetDisCircle(); },
         [](const T& r) { return r.bGetDisCircle1(); }},
        {"DisLine", &T::m_byFlag1, 0x20, true, [](T& r, BOOL v) { r.vSetDisLine(v); },
         [](T& r, CString s) { r.vSetDisLine(s); }, [](const T& r) { return r.bGetDisLine(); },
         [](const T& r) { return r.bGetDisLine1(); }},
        {"DisAngle", &T::m_byFlag1, 0x40, true, [](T& r, BOOL v) { r.vSetDisAngle(v); },
         [](T& r, CString s) { r.vSetDisAngle(s); }, [](const T& r) { return r.bGetDisAngle(); },
         [](const T& r) { return r.bGetDisAngle1(); }},
        {"DisTrace", &T::m_byFlag1, 0x80, true, [](T& r, BOOL v) { r.vSetDisTrace(v); },
         [](T& r, CString s) { r.vSetDisTrace(s); }, [](const T& r) { return r.bGetDisTrace(); },
         [](const T& r) { return r.bGetDisTrace1(); }},
        {"NorthDir", &T::m_byFlag2, 0x01, true, [](T& r, BOOL v) { r.vSetNorthDir(v); }, {},
         [](const T& r) { return r.bGetNorthDir(); }, [](const T& r) { return r.bGetNorthDir1(); }},
        {"Center", &T::m_byFlag2, 0x02, true, [](T& r, BOOL v) { r.vSetCenter(v); },
         [](T& r, CString s) { r.vSetCenter(s); }, [](const T& r) { return r.bGetCenter(); },
         [](const T& r) { return r.bGetCenter1(); }},
        {"StakeNext", &T::m_byFlag2, 0x04, true, [](T& r, BOOL v) { r.vSetStakeNext(v); },
         [](T& r, CString s) { r.vSetStakeNext(s); }, [](const T& r) { return r.bGetStakeNext(); }, {}},
    });
}

// 0x65 = 0x01|0x04|0x20|0x40, which is Check, SaveError, DisCurPos and DisCircle, the m_byFlag1
// entries marked true below. 0x0B = 0x01|0x02|0x08 is RefLineDIR, RefDisCurPos and RefVertical.
TEST(StakeLineOption, DefaultsAndFlagAccessors) {
    CStakeLineOption opt;
    EXPECT_DOUBLE_EQ(opt.m_dLength, 0.02);
    EXPECT_EQ(opt.m_byFlag1, 0x65);
    EXPECT_EQ(opt.m_byFlag2, 0x0B);
    using T = CStakeLineOption;
    // DisName has only a bool getter, so the BOOL slot wraps it to TRUE/FALSE and the bool slot
    // uses it directly.
    CheckFlags<T>({
        {"Check", &T::m_byFlag1, 0x01, true, [](T& r, BOOL v) { r.vSetCheck(v); },
         [](T& r, CString s) { r.vSetCheck(s); }, [](const T& r) { return r.bGetCheck(); },
         [](const T& r) { return r.bGetCheck1(); }},
        {"PtCode", &T::m_byFlag1, 0x02, false, [](T& r, BOOL v) { r.vSetPtCode(v); }, {},
         [](const T& r) { return r.bGetPTCode(); }, [](const T& r) { return r.bGetPTCode1(); }},
        {"SaveError", &T::m_byFlag1, 0x04, true, [](T& r, BOOL v) { r.vSetSaveError(v); },
         [](T& r, CString s) { r.vSetSaveError(s); }, [](const T& r) { return r.bGetSaveError(); },
         [](const T& r) { return r.bGetSaveError1(); }},
        {"DisStation", &T::m_byFlag1, 0x08, false, [](T& r, BOOL v) { r.vSetDisStation(v); },
         [](T& r, CString s) { r.vSetDisStation(s); }, [](const T& r) { return r.bGetIsDisStation(); },
         [](const T& r) { return r.bGetIsDisStation1(); }},
        {"LineDIR", &T::m_byFlag1, 0x10, false, [](T& r, BOOL v) { r.vSetLineDIR(v); },
         [](T& r, CString s) { r.vSetLineDIR(s); }, [](const T& r) { return r.bIsNorth(); },
         [](const T& r) { return r.bIsNorth1(); }},
        {"DisCurPos", &T::m_byFlag1, 0x20, true, [](T& r, BOOL v) { r.vSetDisCurPos(v); },
         [](T& r, CString s) { r.vSetDisCurPos(s); }, [](const T& r) { return r.bDisCurPos(); },
         [](const T& r) { return r.bDisCurPos1(); }},
        {"DisCircle", &T::m_byFlag1, 0x40, true, [](T& r, BOOL v) { r.vSetDisCircle(v); }, {},
         [](const T& r) { return r.bGetDisCircle(); }, {}},
        {"DisTrace", &T::m_byFlag1, 0x80, false, [](T& r, BOOL v) { r.vSetDisTrace(v); },
         [](T& r, CString s) { r.vSetDisTrace(s); }, [](const T& r) { return r.bGetDisTrace(); },
         [](const T& r) { return r.bGetDisTrace1(); }},
        {"RefLineDIR", &T::m_byFlag2, 0x01, true, [](T& r, BOOL v) { r.vSetRefLineDIR(v); }, {},
         [](const T& r) { return r.bIsRefNorth(); }, [](const T& r) { return r.bIsRefNorth1(); }},
        {"RefDisCurPos", &T::m_byFlag2, 0x02, true, [](T& r, BOOL v) { r.vSetRefDisCurPos(v); }, {},
         [](const T& r) { return r.bDisRefCurPos(); }, [](const T& r) { return r.bDisRefCurPos1(); }},
        {"RefTrace", &T::m_byFlag2, 0x04, false, [](T& r, BOOL v) { r.vSetDisRefTrace(v); }, {},
         [](const T& r) { return r.bDisRefTrace(); }, [](const T& r) { return r.bDisRefTrace1(); }},
        {"RefVertical", &T::m_byFlag2, 0x08, true, [](T& r, BOOL v) { r.vSetRefVertical(v); }, {},
         [](const T& r) { return r.bDisRefVertical(); }, [](const T& r) { return r.bDisRefVertical1(); }},
        {"RefSaveError", &T::m_byFlag2, 0x10, false, [](T& r, BOOL v) { r.vSetRefSaveError(v); }, {},
         [](const T& r) { return r.bGetRefSaveError(); }, [](const T& r) { return r.bGetRefSaveError1(); }},
        {"DisName", &T::m_byFlag2, 0x20, false, [](T& r, BOOL v) { r.vSetDisName(v); }, {},
         [](const T& r) { return r.bGetDisName() ? TRUE : FALSE; }, [](const T& r) { return r.bGetDisName(); }},
    });
}

// 0x36 = 0x02|0x04|0x10|0x20, which is DisCurPos1, DLDIR, DisLine and DisOther, the flags marked
// true in the table.
TEST(StakeDLOption, DefaultsAndFlagAccessors) {
    CStakeDLOption opt;
    EXPECT_DOUBLE_EQ(opt.m_dTolerance, 0.02);
    EXPECT_EQ(opt.m_byFlags, 0x36);
    using T = CStakeDLOption;
    // This class keeps all seven flags in the single byte m_byFlags. None of them has a text
    // setter.
    CheckFlags<T>({
        {"DisCurPos", &T::m_byFlags, 0x01, false, [](T& r, BOOL v) { r.vSetDisCurPos(v); }, {},
         [](const T& r) { return r.bDisCurPos(); }, [](const T& r) { return r.bDisCurPos01(); }},
        {"DisCurPos1", &T::m_byFlags, 0x02, true, [](T& r, BOOL v) { r.vSetDisCurPos1(v); }, {},
         [](const T& r) { return r.bDisCurPos1(); }, [](const T& r) { return r.bDisCurPos11(); }},
        {"DLDIR", &T::m_byFlags, 0x04, true, [](T& r, BOOL v) { r.vSetDLDIR(v); }, {},
         [](const T& r) { return r.bIsNorth(); }, [](const T& r) { return r.bIsNorth1(); }},
        {"DisTrace", &T::m_byFlags, 0x08, false, [](T& r, BOOL v) { r.vSetDisTrace(v); }, {},
         [](const T& r) { return r.bGetDisTrace(); }, [](const T& r) { return r.bGetDisTrace1(); }},
        {"DisLine", &T::m_byFlags, 0x10, true, [](T& r, BOOL v) { r.vSetDisLine(v); }, {},
         [](const T& r) { return r.bGetDisLine(); }, [](const T& r) { return r.bGetDisLine1(); }},
        {"DisOther", &T::m_byFlags, 0x20, true, [](T& r, BOOL v) { r.vSetDisOther(v); }, {},
         [](const T& r) { return r.bDisOther(); }, [](const T& r) { return r.bDisOther1(); }},
        {"DisNam", &T::m_byFlags, 0x40, false, [](T& r, BOOL v) { r.vSetDisNam(v); }, {},
         [](const T& r) { return r.bDisName(); }, [](const T& r) { return r.bDisName1(); }},
    });
}

// Fixes the archive layout byte by byte. A point or line option is four leading bytes, flag1, an
// eight-byte double and flag2. A road option has no second flag byte.
TEST(StakeOptionArchive, BytesInTheirOrderAndRoundTrip) {
    CStakePtOption pt;
    pt.m_byFlag1 = 0x12;
    pt.m_dLength = 1.25;
    pt.m_byFlag2 = 0x05;
    pt.m_nDisplay[2] = 9;  // not saved
    std::vector<BYTE> bytes = Store(pt);
    // 4 + 1 + 8 + 1 = 14 bytes, so m_nDisplay and the other fields set here take no space in the
    // archive.
    ASSERT_EQ(bytes.size(), 4u + 1 + 8 + 1);
    // Of the four leading bytes, only the first is pinned, and it must be 1.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 0x12);
    double length = 0;
    // The double is copied out raw and compared exactly, so the length is stored as its eight
    // bytes with no rounding or text form.
    std::memcpy(&length, &bytes[5], 8);
    EXPECT_EQ(length, 1.25);
    EXPECT_EQ(bytes[13], 0x05);
    CStakePtOption ptBack;
    Load(ptBack, bytes);
    EXPECT_EQ(ptBack.m_byFlag1, 0x12);
    EXPECT_EQ(ptBack.m_dLength, 1.25);
    EXPECT_EQ(ptBack.m_byFlag2, 0x05);
    // m_nDisplay is not archived, so the loaded record keeps its constructor value 0 rather than
    // the 9 set before Store.
    EXPECT_EQ(ptBack.m_nDisplay[2], 0);

    // The line option shares the point option's 14-byte layout: flag1 at offset 4 and flag2 at
    // offset 13.
    CStakeLineOption line;
    line.m_byFlag1 = 0xAA;
    // A negative length is used to show that the double's sign survives the round trip.
    line.m_dLength = -3.5;
    line.m_byFlag2 = 0x3F;
    bytes = Store(line);
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes[4], 0xAA);
    EXPECT_EQ(bytes[13], 0x3F);
    CStakeLineOption lineBack;
    Load(lineBack, bytes);
    EXPECT_EQ(lineBack.m_byFlag1, 0xAA);
    EXPECT_EQ(lineBack.m_dLength, -3.5);
    EXPECT_EQ(lineBack.m_byFlag2, 0x3F);

    CStakeDLOption dl;
    dl.m_byFlags = 0x41;
    dl.m_dTolerance = 0.5;
    bytes = Store(dl);
    // 13 bytes: the leading four, one flag byte and the tolerance.
    ASSERT_EQ(bytes.size(), 4u + 1 + 8);
    EXPECT_EQ(bytes[4], 0x41);  // the flag byte before the tolerance
    CStakeDLOption dlBack;
    Load(dlBack, bytes);
    EXPECT_EQ(dlBack.m_byFlags, 0x41);
    EXPECT_EQ(dlBack.m_dTolerance, 0.5);

    // A truncated record fails with the archive's error.
    bytes.pop_back();
    CStakeDLOption cut;
    // The last byte of the tolerance is missing, so Load must throw CArchiveException rather than
    // return a partial record.
    EXPECT_THROW(Load(cut, bytes), CArchiveException);
}

// Each option class must be creatable from its class name through CRuntimeClass and report that
// same name back. The unique_ptr owns and frees the created object.
TEST(StakeOptionArchive, CreatedByClassName) {
    for (const char* name : {"CStakePtOption", "CStakeLineOption", "CStakeDLOption"}) {
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject(name));
        ASSERT_NE(obj, nullptr) << name;
        EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, name);
    }
}

}  // namespace
