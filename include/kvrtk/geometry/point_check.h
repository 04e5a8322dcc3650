// Site calibration (localisation): CPointPair joins a measured GPS point to a
// known grid point; CPointCheck holds the pairs, fits the local coordinate
// system from them (four-parameter plane adjustment, height-fitting surface,
// three-parameter datum shift), gives the residual of each pair and writes the
// calibration report.
//
// Every operation exists for the classic coordinate system (CDatum) and, with
// the suffix "New", for the new-form system (CDatumNew); the application calls
// the form that matches bGetUseNewDatum(). The fits themselves belong to the
// datum library (CConvert); this class chooses the pairs, prepares their
// coordinates and keeps the datum library's process-wide state (system,
// new-form system, base shift, geoid module) exactly as it found it.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CPointPair : public CObject {
    DECLARE_SERIAL(CPointPair)
public:
    // Use of a pair in the fits.
    enum : BYTE {
        kUseNone = 0,
        kUseVertical = 1,
        kUseHorizontal = 2,
        kUseBoth = 3,
    };

    CPointPair();
    CPointPair(const CPointArray& gpsPoint, const CPointArray& gridPoint, BYTE useType);
    CPointPair(const CPointPair& other);
    CPointPair& operator=(const CPointPair& other);  // member-wise
    ~CPointPair() override;

    // Whether the pair takes part in the horizontal (use 2 or 3) or the
    // vertical (use 1 or 3) fit.
    BOOL bUsedHorizontally() const { return m_uUseType == kUseHorizontal || m_uUseType == kUseBoth; }
    BOOL bUsedVertically() const { return m_uUseType == kUseVertical || m_uUseType == kUseBoth; }

    // Archive: int version 1, use byte, GPS point, grid point.
    void Serialize(CArchive& ar) override;
    // Text block (lines end in CR LF): version label and 1, type label and the
    // use type, then the GPS point's and the grid point's text forms.
    void vWriteFile(CStdioFileCe& file) const;
    // FALSE on a version other than 1 (the block is still read to its end so
    // that the next block stays in step), a missing value or a point that
    // cannot be read; the pair is then left as it was. *pbAtEnd (when given) turns
    // TRUE when the file ended before the block began.
    BOOL bReadFile(CStdioFileCe& file, BOOL* pbAtEnd = nullptr);

    CPointArray m_GPSPoint;   // measured point with its WGS-84 position
    CPointArray m_GridPoint;  // known point with its local grid coordinates
    BYTE m_uUseType = kUseNone;
};

class CPointCheck : public CObject {
    DECLARE_SERIAL(CPointCheck)
public:
    CPointCheck();
    ~CPointCheck() override;
    CPointCheck(const CPointCheck&) = delete;
    CPointCheck& operator=(const CPointCheck&) = delete;

    // Check system = the given system stripped of its fitted parts (datum
    // shift unless enabled, plane adjustment, height fitting); result system =
    // the given system unchanged.
    void vSetCheckDatum(CDatum& system);
    void vSetCheckDatum(CDatumNew& system);

    // Appends a copy of the pair when its names pass the name checks (a
    // message box explains a refusal); the calibration point index becomes
    // `index`. FALSE when refused.
    int bAddOnePointPair(CPointPair& pair, int index);
    // Replaces the pair at `position` with a copy of `pair` when the new names
    // pass the name checks against the other pairs; the index becomes `index`.
    // FALSE (library unchanged) for a position that does not exist or a
    // refused replacement.
    int bInsertOnePointPair(int position, CPointPair& pair, int index);
    void vRemoveAllPointPair();
    // Deletes the pair at `position`; the index becomes -1 when the library
    // is then empty. FALSE for a position that does not exist.
    int bRemoveOnePointPair(int position);

    // Fits. Each sets the computed flag and stores its result in the result
    // system (the transform check also in the check system).
    void vHorizontalCheck();
    void vHorizontalCheckNew();
    void vVerticalCheck();
    void vVerticalCheckNew();
    void vTransformCheck();
    void vTransformCheckNew();

    // Horizontal and vertical residual of the pair at `position` in the result
    // system; -1.0 for a direction the pair is not used in. FALSE for a
    // position that does not exist, or (both residuals -1.0) when a point of
    // the pair has no position or the GPS point cannot be converted.
    int bCalError(int position, double& horizontal, double& vertical);
    int bCalErrorNew(int position, double& horizontal, double& vertical);

    // Writes the calibration report (".csv" appended unless the path already
    // ends so, in any letter case); the classic result system becomes
    // `system`. FALSE for an empty library or a file that cannot be written.
    int bExportCheckFile(CString path, CDatum& system);
    // The same for a job that converts with a new-form system: the new-form
    // result system becomes `system`, and the residuals are computed in it.
    int bExportCheckFile(CString path, CDatumNew& system);

    // Archive: int version 1, int index, int count, the pairs. Loading appends
    // the pairs read; a truncated archive throws and leaves the library as it
    // was.
    void Serialize(CArchive& ar) override;
    // Loading the older archive form: int index, int count, the pairs.
    void Serialize_Convert(CArchive& ar);
    // Labelled text form (header lines end in LF, pair blocks in CR LF).
    void vWriteFile(CStdioFileCe& file) const;
    int bReadFile(CStdioFileCe& file);

    // Read access.
    int nGetPairCount() const { return static_cast<int>(m_PointPairs.GetSize()); }
    // The pair at `position`, null when there is none. The library keeps it.
    CPointPair* pGetPointPair(int position) const;
    int nGetCalIndex() const { return m_nCalIndex; }
    int nGetComputed() const { return m_nComputed; }
    const CDatum& GetCheckDatum() const { return m_CheckDatum; }
    const CDatumNew& GetCheckDatumNew() const { return m_CheckDatumNew; }

private:
    // Writes both tables of the calibration report into the opened file,
    // residuals in the new-form result system when `useNew`; FALSE when the
    // file could not be completed.
    int bWriteCheckReport(CStdioFileCe& file, bool useNew);
    // Name checks of a new pair against every pair except `skip`: FALSE (with
    // its message box) on the first conflict.
    BOOL bCheckNames(const CPointPair& pair, int skip) const;
    // Reads `count` pairs and appends them; nothing changes when it throws.
    void vLoadPairs(CArchive& ar, int index, int count);

    int m_nComputed = 0;

public:
    // Result systems: the calibrated coordinate systems that the application
    // takes after the checks.
    CDatum m_Datum;
    CDatumNew m_DatumNew;

private:
    int m_nCalIndex = -1;
    CMyObArray m_PointPairs;  // CPointPair*, owned
    int m_nVersion = 1;
    CDatum m_CheckDatum;
    CDatumNew m_CheckDatumNew;
};

KVRTK_API_END
