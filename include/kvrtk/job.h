// The job: one document that owns every part of a survey job and ties it to
// its archive file (".rpb") and its database (".db", same folder, same base
// name). Points and stake points live in the database; the archive holds the
// rest. The document also keeps the list of new-form coordinate systems that
// the controller offers, in "NewDatums.ini" in the program folder.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <vector>

#include "kvrtk/platform/comm/kvcomm.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/model.h"
#include "kvrtk/job_database.h"
#include "kvrtk/platform/mfc/mfc.h"

KVRTK_API_BEGIN

class CWorkModeParam;
class CBaseConfig;
class CRoverConfig;
class CGPSPoints;
class CStakePoints;
class CLines;
class CDraws;
class CTopoOption;
class CObsCtrlOption;
class CRapidOption;
class CContOption;
class CStakePtOption;
class CStakeLineOption;
class CPointCheck;
class CVRSRoverConfig;
class CStakeDLOption;
class CRectRange;
class CDC;

// The antenna in use, carried by the job archive.
extern CAntType g_Antenna;

// Archive versions: the one written, and the oldest one read.
constexpr int kArchiveVersion = 3012;
constexpr int kArchiveOldestVersion = 3010;

class CRTKDoc : public CDocument, public CJobDatabase {
    DECLARE_DYNCREATE(CRTKDoc)
public:
    CRTKDoc();
    ~CRTKDoc() override;
    CRTKDoc(const CRTKDoc&) = delete;
    CRTKDoc& operator=(const CRTKDoc&) = delete;

    // ---- lifecycle
    // A new, empty job: every part created with its defaults, the first
    // stored coordinate system installed.
    virtual void vInitialDoc();
    void DeleteContents() override;
    // Opens the job database beside the archive, then reads the archive.
    // FALSE when the database cannot be opened, the archive is missing, empty,
    // malformed or older than 3010; a newer archive or a database failure
    // while loading still opens, with the flags below telling which.
    BOOL OnOpenDocument(LPCTSTR pathName) override;
    void OnCloseDocument() override;
    // Writes the archive under the document's path (see strGetArchivePath);
    // FALSE with the old file untouched when it cannot be written.
    BOOL vSaveDocument();
    virtual void vSetModifiedFlag(int) {}
    void Serialize(CArchive& ar) override;

    // The archive path that vSaveDocument writes: the path name itself when
    // its extension is ".rpb" in any letter case, otherwise the path name
    // taken as a folder with the title and ".rpb" appended.
    CString strGetArchivePath() const;
    // After an archive of 3010 or 3011 has been read into a new database:
    // rewrites the archive in the current version, or removes the new tables
    // again and sets the database error flag (see m_strDbProblem).
    bool bFinishUpgrade();

    // ---- naming
    CString strGetNextPtName();

    // ---- coordinate-system conventions (to the active system form)
    void SetNorthAziSystem();
    void SetSouthAziSystem();
    BOOL GetSouthAziSystem();
    void SetPosDir_Nor();
    void SetPosDir_South();
    void SetPosDir_East();
    void SetPosDir_West();
    bool GetPosDir_SouthOrNorth();
    bool GetPosDir_WestOrEast();

    // Makes a copy of `system` the job's current new-form system and installs it.
    void vSetCurNewDatum(const CDatumNew& system);

    // ---- multi-datum list ("NewDatums.ini" in the program folder)
    bool IniteMulitDatum();
    // Writes the list; false (the old file stays) when it cannot be written.
    [[nodiscard]] bool RecordNewDatums();
    void ImportNewDatums() {}
    int MultiDatum_Size() const { return static_cast<int>(m_MultiDatum.size()); }
    int MultiDatum_GetCurIndex() const { return m_nCurMultiDatum; }
    void MultiDatum_SetCurIndex(int index);
    CDatumNew* MultiDatum_Get(int index) const;
    void MultiDatum_Add(CDatumNew* system);
    void MultiDatum_Replace(CDatumNew* system, int index);
    void MultiDatum_Remove(int index);

    // ---- map support (range math)
    BOOL bGetDrawRect(int& flag, CRectRange* range);
    BOOL bGetContDrawRect(int& flag, CRectRange* range);

    // ---- coordinate-system tables of the job database
    bool DataBase_Record_CurDatum();
    bool DataBase_Record_NewDatum();
    bool DataBase_Record_OneNewDatum(CDatumNew* system);
    bool DataBase_Record_CurNewDatum();
    bool DataBase_Import_Datum_Cur_Table();
    bool DataBase_Import_Datum_CurNewDatum();
    bool DataBase_Import_Datum_New_Table();

    // ---- drawing of the job on a map
    // The point library, then the lines, then the background drawing; flag is
    // handed to the lines, which do not read it.
    void Draw(CDC* dc, CRectRange* range, RECT* rect, int flag);
    // The point library's continuous-point track.
    int nDrawContPT(CDC* dc, CRectRange* range, RECT* rect, XYH& last);

    // ---- point lists and raw observation file
    // File names: the name given to bExportPtFile is placed in the job's
    // folder; the extensions follow kvexchange::strExportExtension and the
    // ".csv"/".txt" rules below. A file is replaced only once it is complete.
    // Coordinate kind 2 (grid) in layout 0-15 (13: raw observation file), or
    // kinds 0, 1, 3 (WGS-84 geodetic, local geodetic, Earth-centred). TRUE;
    // FALSE, with nothing written, for an unknown kind or layout. The path
    // written is left in *written when given.
    BOOL bExportPtFile(const CString& name, int kind, int layout, CString* written = nullptr);
    BOOL bExportPtFile84(const CString& path);
    // ".csv" appended unless the name ends in it; FALSE when nothing was written.
    BOOL bExportMeaPtFile(const CString& path, CString* written = nullptr);
    BOOL bExportStakeFile(const CString& path, CString* written = nullptr);
    // ".txt" appended unless the name ends in it; FALSE when nothing was written.
    BOOL bExportHydroFile(const CString& path, CString* written = nullptr);
    BOOL bExportPowerFile(const CString& path);
    BOOL bExportStakeLinePtFile(const CString& path, CString* written = nullptr);
    BOOL bExportCheckFile(const CString& path);
    // Raw observation file: header of the job and its coordinate system, the
    // point records of the library, "END".
    void vExportRAWFile(const CString& path);

    // ---- project file, field-book report, KML and DXF
    // Each export writes its file atomically: a file already there is
    // replaced only once the new one is complete, and a failed export leaves
    // no partial file. The final name follows the rule of strDocumentPath
    // (kvrtk/exchange_documents.h).
    // Project file: ".rpt" appended unless the name has it; FALSE when the
    // file cannot be written.
    BOOL bExportPrjFile(const CString& path);
    // Reads a project file into the open job, section by section. FALSE when
    // the file cannot be opened, is too new (with a message), carries the
    // "Option:" label of another language, or a section cannot be read (with
    // the section's message); what was read before the failing section stays.
    BOOL bImportPrjFile(const CString& path);
    // Field-book report (HTML); FALSE when it cannot be written.
    BOOL bExport_Html(const CString& path);
    // Google Earth KML of every point; ".kml" appended unless present.
    BOOL bExportKmlFile(const CString& path);
    // DXF drawing of the points, lines and background drawing; ".dxf"
    // appended unless present.
    BOOL bExportDxfFile(const CString& path);

    // ---- stakeout and route support

    // ---- owned parts (created by vInitialDoc, deleted by DeleteContents)
    CWorkModeParam* m_pWorkMode = nullptr;
    CGPSPoints* m_pGPSPoints = nullptr;
    CStakePoints* m_pStakePoints = nullptr;
    CLines* m_pLines = nullptr;
    CDraws* m_pDraws = nullptr;
    CBaseConfig* m_pBaseConfig = nullptr;
    CRoverConfig* m_pRoverConfig = nullptr;
    CTopoOption* m_pTopoOption = nullptr;
    CObsCtrlOption* m_pObsCtrlOption = nullptr;
    CRapidOption* m_pRapidOption = nullptr;
    CContOption* m_pContOption = nullptr;
    CStakePtOption* m_pStakePtOption = nullptr;
    CStakeLineOption* m_pStakeLineOption = nullptr;
    CPointCheck* m_pPointCheck = nullptr;
    CVRSRoverConfig* m_pVRSRoverConfig = nullptr;
    CRefPt m_RefPt;             // reference station of the job
    CDatum m_Datum;             // coordinate system in the classic form
    CStakeDLOption* m_pStakeDLOption = nullptr;
    int m_nUnused1 = 2;         // not persisted
    CDatumNew* m_pCurDatumNew = nullptr;  // current new-form system (owned)
    std::vector<CDatumNew*> m_MultiDatum;  // owned
    int m_nCurMultiDatum = 0;
    int m_nValueB = 2;
    CString m_strDescription;
    CString m_strNotes;
    CString m_strOperator;
    int m_nValueA = 0;
    CString m_strLastPtName;
    BYTE m_byTooOld = 0;
    BYTE m_byTooNew = 0;
    int m_nException = 0;
    int m_nDbError = 0;
    WORD m_wSectionMask = 0x3FF;
    BYTE m_byValue = 0;
    CString m_strBackPile, m_strForwardPile;  // route segment; not persisted
    int m_nUnused2 = 1;                       // not persisted
    int m_nConfigCode = 19;                   // 3 selects the alternative defaults
    int m_nArchiveVersion = kArchiveVersion;

protected:
    CMyObArray* pDbPointGroups() override;
    CMyObArray* pDbStakeList() override;
    void vDbAddRecycled(int recycleIndex, CPointArray* point) override;
    bool bDbRecordDatums() override;
    bool bDbImportDatums() override;

private:
    void vInstallCoordinateSystem();
    void vInitGeoid();
    void vLoadMultiDatumAfterImport();
    void vDeleteMultiDatum();
};

KVRTK_API_END
