/*
 * Loads and saves one antenna set-up and reduces its measured height to the phase centre. Copying
 * and assignment carry every field. Serialize handles the binary archive form, and vWriteText and
 * bReadText handle the labelled text form; both writers put out the same field order that their
 * readers expect. Both readers fill a temporary CAntType and copy it into this object only after
 * the whole record is read, so a failed read leaves it as it was.
 */
#include "kvrtk/platform/comm/anttype.h"

#include <cmath>

#include "kvrtk/platform/comm/commlang.h"

// Registers the class for archive creation with schema 1, the same number that Serialize writes as
// its version.
IMPLEMENT_SERIAL(CAntType, CObject, VERSIONABLE_SCHEMA | 1)

CAntType::CAntType() { vInit(); }

CAntType::CAntType(const CAntType& other)
    : CObject(other),
      strType(other.strType),
      nSurveyTo(other.nSurveyTo),
      fHeight(other.fHeight),
      fH0(other.fH0),
      fH1(other.fH1),
      fH2(other.fH2),
      fH3(other.fH3) {}

// The self-test skips the field copies when an object is assigned to itself.
CAntType& CAntType::operator=(const CAntType& other) {
    if (this != &other) {
        strType = other.strType;
        nSurveyTo = other.nSurveyTo;
        fHeight = other.fHeight;
        fH0 = other.fH0;
        fH1 = other.fH1;
        fH2 = other.fH2;
        fH3 = other.fH3;
    }
    return *this;
}

void CAntType::vInit() {
    strType.Empty();
    nSurveyTo = measureVertical;
    fHeight = 0.0f;
    fH0 = fH1 = fH2 = fH3 = 0.0f;
}

// Reduction of a measured antenna height to the phase centre, by where the
// measurement ended (the usual field procedure of survey receivers):
//   vertical to the ARP:        h + H2
//   slant to the mark:          sqrt(h^2 - H0^2) - H1 + H2  (Pythagoras over the radius)
//   vertical to the mark:       h - H1 + H2
//   to the quick-release bottom: h + H3 + H2
//   to the phase centre:        h
double CAntType::dPhaseCenterHeight(int measuredTo, double height, double h0, double h1, double h2,
                                    double h3) {
    // Example of a slant reading: height 1.5, h0 0.1, h1 0.03 and h2 0.06 give d = 2.24, a
    // vertical of about 1.4967 and a result of about 1.5267.
    switch (measuredTo) {
        case measureVertical: return height + h2;
        case measureSlant: {
            double d = height * height - h0 * h0;
            // A slant reading no longer than h0 gives a vertical of 0 rather than the square root
            // of a negative number, so the result is h2 - h1.
            double vertical = d > 0.0 ? std::sqrt(d) : 0.0;
            return vertical - h1 + h2;
        }
        case measureToMark: return height - h1 + h2;
        case measureQuickRelease: return height + h3 + h2;
        // measurePhaseCenter and any unknown code both return the measured height unchanged.
        default: return height;
    }
}

// The float fields widen to double before the reduction.
double CAntType::dGetAntHeight() const { return dPhaseCenterHeight(nSurveyTo, fHeight, fH0, fH1, fH2, fH3); }

BOOL CAntType::operator==(const CAntType& o) const {
    return strType == o.strType && nSurveyTo == o.nSurveyTo && fHeight == o.fHeight && fH0 == o.fH0 &&
                   fH1 == o.fH1 && fH2 == o.fH2 && fH3 == o.fH3
               ? TRUE
               : FALSE;
}

void CAntType::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The version goes first, then the fields in the exact order that the loading branch reads
        // them.
        ar << static_cast<int>(1);
        ar << strType << nSurveyTo << fHeight << fH0 << fH1 << fH2 << fH3;
        return;
    }
    int version = 0;
    // Reading into a temporary means an exception from a short archive leaves this object
    // untouched.
    CAntType loaded;
    ar >> version;
    ar >> loaded.strType >> loaded.nSurveyTo >> loaded.fHeight >> loaded.fH0 >> loaded.fH1 >> loaded.fH2 >>
        loaded.fH3;
    *this = loaded;
}

CString CAntType::strMeasuredToName(int measuredTo, int lang) {
    switch (measuredTo) {
        case measureVertical: return kvCommLabel(lang, L"Vertical to antenna bottom", L"垂高至天線底部", L"垂高至天线底部");
        case measureSlant: return kvCommLabel(lang, L"Slant to measure mark", L"斜高至量高標誌", L"斜高至量高标志");
        case measureToMark: return kvCommLabel(lang, L"Vertical to measure mark", L"垂高至量高標誌", L"垂高至量高标志");
        case measureQuickRelease: return kvCommLabel(lang, L"Vertical to quick-release bottom", L"垂高至快速連接器底部", L"垂高至快速连接器底部");
        case measurePhaseCenter: return kvCommLabel(lang, L"To phase centre", L"至相位中心", L"至相位中心");
        default: return kvCommLabel(lang, L"Unknown", L"未知", L"未知");
    }
}

void CAntType::vWriteText(const KvLineWriter& out) const { vWriteText(out, kvCommGetLang()); }

void CAntType::vWriteText(const KvLineWriter& out, int lang) const {
    using namespace kvcomm;
    // Each field is one label line followed by one value line; bReadText expects the same order,
    // starting with version 1.
    WriteLabel(out, kvCommLabel(lang, L"Antenna version:", L"天線版本:", L"天线版本:"));
    WriteInt(out, 1);
    WriteLabel(out, kvCommLabel(lang, L"Antenna type:", L"天線類型:", L"天线类型:"));
    WriteValue(out, strType);
    WriteLabel(out, kvCommLabel(lang, L"Measured to:", L"量高方式:", L"量高方式:"));
    WriteInt(out, nSurveyTo);
    WriteLabel(out, kvCommLabel(lang, L"Antenna height:", L"天線高:", L"天线高:"));
    WriteFloat(out, fHeight);
    WriteLabel(out, kvCommLabel(lang, L"Antenna radius H0:", L"天線半徑 H0:", L"天线半径 H0:"));
    WriteFloat(out, fH0);
    WriteLabel(out, kvCommLabel(lang, L"Bottom to measure mark H1:", L"底部至量高標誌 H1:", L"底部至量高标志 H1:"));
    WriteFloat(out, fH1);
    WriteLabel(out, kvCommLabel(lang, L"Bottom to phase centre H2:", L"底部至相位中心 H2:", L"底部至相位中心 H2:"));
    WriteFloat(out, fH2);
    WriteLabel(out, kvCommLabel(lang, L"Quick-release height H3:", L"快速連接器高 H3:", L"快速连接器高 H3:"));
    WriteFloat(out, fH3);
}

BOOL CAntType::bReadText(const KvLineReader& in) {
    using namespace kvcomm;
    int version = 0;
    // Fields are gathered in r, and *this changes only after every line is read.
    CAntType r;
    // Any version other than 1 is refused before the other fields are read.
    if (!ReadLabelledInt(in, version) || version != 1) return FALSE;
    if (!ReadLabelled(in, r.strType)) return FALSE;
    if (!ReadLabelledInt(in, r.nSurveyTo)) return FALSE;
    if (!ReadLabelledFloat(in, r.fHeight) || !ReadLabelledFloat(in, r.fH0) || !ReadLabelledFloat(in, r.fH1) ||
        !ReadLabelledFloat(in, r.fH2) || !ReadLabelledFloat(in, r.fH3))
        return FALSE;
    *this = r;
    return TRUE;
}
