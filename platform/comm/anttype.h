// CAntType: a GNSS antenna set-up: the antenna's type name, how its height was
// measured (the measured-to code), the measured height and four offsets of the
// antenna model. dGetAntHeight reduces the measured height to the height of the
// antenna's phase centre above the survey mark.
//
// Antenna model (all offsets in metres, upwards positive):
//   H0  horizontal distance from the antenna axis to the slant-height mark
//       (the antenna radius at the mark);
//   H1  vertical distance from the antenna reference point (ARP, the bottom of
//       the antenna mount) up to the slant-height mark;
//   H2  vertical distance from the ARP up to the L1 phase centre;
//   H3  height of the quick-release adapter: from its bottom up to the ARP.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/comm/textform.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CAntType : public CObject {
    DECLARE_SERIAL(CAntType)
public:
    // Measured-to codes: where the tape ended.
    enum MeasuredTo {
        measureVertical = 0,      // vertical height to the ARP (antenna bottom)
        measureSlant = 1,         // slant height to the slant-height mark
        measureToMark = 2,        // vertical height to the slant-height mark
        measureQuickRelease = 3,  // vertical height to the bottom of the quick-release
        measurePhaseCenter = 4    // height given directly to the phase centre
    };

    CAntType();
    CAntType(const CAntType& other);
    CAntType& operator=(const CAntType& other);
    ~CAntType() override = default;

    // Defaults: empty type name, vertical measurement, zero height and offsets.
    void vInit();

    // Height of the phase centre above the mark from the measured height
    // (zero for a slant height shorter than the antenna radius; the measured
    // height unchanged for an unknown measured-to code).
    double dGetAntHeight() const;
    static double dPhaseCenterHeight(int measuredTo, double height, double h0, double h1, double h2, double h3);

    // Every field equal (type name exactly, numbers bit for bit).
    BOOL operator==(const CAntType& other) const;
    BOOL operator!=(const CAntType& other) const { return operator==(other) ? FALSE : TRUE; }

    // Archive form: 32-bit version 1, type name, 32-bit measured-to code,
    // floats height, H0, H1, H2, H3. Loading fills the fields only when the
    // whole record was read (a short archive throws and changes nothing).
    void Serialize(CArchive& ar) override;

    // Labelled text form, one label line and one value line per field, in the
    // language of kvCommGetLang() (or the one given); lines end in CR LF.
    void vWriteText(const KvLineWriter& out, int lang) const;
    void vWriteText(const KvLineWriter& out) const;
    // Reads what vWriteText wrote in any language; FALSE on another version,
    // a short input or a value line that is not a number. The fields change
    // only on success.
    BOOL bReadText(const KvLineReader& in);
    void vWriteFile(CStdioFileCe& file) const { vWriteText(kvLineWriterOf(file)); }
    void vWriteFile(CStdioFileCe& file, int lang) const { vWriteText(kvLineWriterOf(file), lang); }
    BOOL bReadFile(CStdioFileCe& file) { return bReadText(kvLineReaderOf(file)); }

    // Name of a measured-to code in the language given.
    static CString strMeasuredToName(int measuredTo, int lang);

    // Accessors beside the public fields.
    const CString& strGetType() const { return strType; }
    void vSetType(const CString& type) { strType = type; }
    int nGetSurveyTo() const { return nSurveyTo; }
    void vSetSurveyTo(int code) { nSurveyTo = code; }
    float fGetHeight() const { return fHeight; }
    void vSetHeight(float height) { fHeight = height; }

    CString strType;    // antenna type name
    int nSurveyTo;      // measured-to code (MeasuredTo)
    float fHeight;      // measured height, metres
    float fH0;          // offsets of the antenna model (see above)
    float fH1;
    float fH2;
    float fH3;
};

KVRTK_API_END
