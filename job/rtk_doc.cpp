// The job document: lifecycle, naming and the coordinate-system conventions.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "kvrtk/platform/base/kvbase.h"
#include "db/db_text.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/support.h"

IMPLEMENT_DYNCREATE(CRTKDoc, CDocument)

CAntType g_Antenna;

CRTKDoc::CRTKDoc() {
    Logger::SetLogLevel(1);
    // The point groups and reference points write their rows into the job database.
    kvInstallJobDbRowStore(true);
    // The receiver records' labelled texts follow the user's language.
    kvCommSetLangSource([] { return nGetLang(); });
}

CRTKDoc::~CRTKDoc() {
    DeleteContents();
    vDeleteMultiDatum();
    if (pGetNewDatum() == m_pCurDatumNew) pSetNewDatum(nullptr);
    delete m_pCurDatumNew;
    m_pCurDatumNew = nullptr;
}

void CRTKDoc::vDeleteMultiDatum() {
    for (CDatumNew* d : m_MultiDatum) delete d;
    m_MultiDatum.clear();
}

template <class T>
static void destroy(T*& p) {
    delete p;
    p = nullptr;
}

void CRTKDoc::DeleteContents() {
    destroy(m_pWorkMode);
    destroy(m_pBaseConfig);
    destroy(m_pRoverConfig);
    destroy(m_pTopoOption);
    destroy(m_pObsCtrlOption);
    destroy(m_pRapidOption);
    destroy(m_pContOption);
    destroy(m_pStakePtOption);
    destroy(m_pStakeLineOption);
    destroy(m_pVRSRoverConfig);
    destroy(m_pStakeDLOption);
    destroy(m_pGPSPoints);
    destroy(m_pStakePoints);
    destroy(m_pLines);
    destroy(m_pPointCheck);
    destroy(m_pDraws);
    CDocument::DeleteContents();
}

void CRTKDoc::vInitialDoc() {
    m_nArchiveVersion = kArchiveVersion;
    m_byTooOld = 0;
    m_byTooNew = 0;
    m_strDescription.Empty();
    vSetDir(m_strDescription);
    m_strOperator.Empty();
    m_strNotes.Empty();
    DeleteContents();

    m_pWorkMode = new CWorkModeParam;
    m_pBaseConfig = new CBaseConfig;
    m_pRoverConfig = new CRoverConfig;
    m_pTopoOption = new CTopoOption;
    m_pObsCtrlOption = new CObsCtrlOption;
    m_pRapidOption = new CRapidOption;
    m_pContOption = new CContOption;
    m_pStakePtOption = new CStakePtOption;
    m_pStakeLineOption = new CStakeLineOption;
    m_pVRSRoverConfig = new CVRSRoverConfig;
    m_pStakeDLOption = new CStakeDLOption;
    m_pGPSPoints = new CGPSPoints;
    m_pStakePoints = new CStakePoints;
    m_pLines = new CLines;
    m_pPointCheck = new CPointCheck;
    m_pDraws = new CDraws;

    m_nValueA = 0;
    m_nValueB = 2;
    m_RefPt.vInit();

    CMyObArray stored;
    if (CDatum::bGetDatumArray(strGetExeFilePath(), stored) && stored.GetSize() > 0) {
        if (auto* first = dynamic_cast<CDatum*>(stored.GetAt(0))) m_Datum = *first;
    }
    stored.vRemoveAll();

    SetSystem(m_Datum.GetSystemParameters(1));
    SetShiftPar(0, 0, 0);
    m_Datum.InitGGFFile();
    SetEgm(m_Datum.pGetEgm());

    m_strLastPtName.Empty();
    m_wSectionMask = 0x3FF;

    if (m_nConfigCode == 3) {
        m_strDescription = L"DIR2LOC";
        vSetDir(1);
        m_pStakePtOption->vSetDisCircle(FALSE);
        m_pStakePtOption->vSetDisTrace(TRUE);
        m_pStakePtOption->vSetDisAngle(TRUE);
        m_pStakePtOption->vSetDisLine(TRUE);
        m_pTopoOption->vSetOffsetWaring(0);
        m_pTopoOption->m_dHPrecision = 100.0;
        m_pTopoOption->m_dVPrecision = 100.0;
    }
    m_strBackPile.Empty();
    m_strForwardPile.Empty();
    m_nUnused2 = 1;
}

namespace {

// A save that was killed leaves its temporary archive beside the job, and a
// killed creation its temporary database (see CAtomicFile); those whose
// writers are gone are removed whenever the job is opened.
void vRemoveStaleSaves(const CString& archivePath) {
    kvRemoveStaleTempFiles(archivePath);
    kvRemoveStaleTempFiles(CJobDatabase::strDataBasePath(archivePath));
}

}  // namespace

BOOL CRTKDoc::OnOpenDocument(LPCTSTR pathName) {
    CString path(pathName);
    if (!DataBase_Open(path)) return FALSE;
    // The archive must exist and hold something before the document is emptied.
    {
        CFile probe;
        if (!probe.Open(path, CFile::modeRead)) return FALSE;
        if (probe.GetLength() == 0) return FALSE;
    }
    m_strDbProblem.clear();
    if (!CDocument::OnOpenDocument(pathName)) return FALSE;
    SetPathName(pathName);
    if (m_nException) return FALSE;
    if (m_byTooOld) return FALSE;
    if (m_nArchiveVersion < kArchiveVersion && !m_nDbError) bFinishUpgrade();
    vRemoveStaleSaves(path);
    return TRUE;
}

// An archive of 3010 or 3011 has been read whole into the document. Its
// points, stake points and coordinate systems now move into the job
// database in one transaction (tables of an earlier upgrade that did not
// finish are dropped in it first), and only then is the archive rewritten in
// the current version (replaced atomically). A failure or a kill before the
// commit leaves the database as it was; a kill between the commit and the
// archive's replacement leaves the old archive, which the next open moves
// again. When the archive cannot be rewritten, the new tables are removed
// again: the job stays as the older program left it, and the database error
// flag says why.
bool CRTKDoc::bFinishUpgrade() {
    const int oldVersion = m_nArchiveVersion;
    auto fail = [&](const std::string& why) {
        m_nArchiveVersion = oldVersion;
        m_strDbProblem = why;
        m_nDbError = 1;
        return false;
    };
    try {
        CJobTransaction txn(CJobTransaction::eBulk);
        if (!txn.bBegun())
            return fail(std::string("the points of the older archive cannot be moved into the job database (") +
                        (txn.nBeginResult() == SQLITE_BUSY ? "database is locked" : "it cannot be written") + ")");
        const bool moved = (!DataBase_Has_Tables() || DataBase_Drop_Tables()) && DataBase_Creat_Tables() &&
                           DataBase_Record_FromFile(&m_pGPSPoints->m_GPSPtArray, &m_pStakePoints->m_StakePtArray) &&
                           txn.bStillOpen();
        if (!moved) return fail("the points of the older archive cannot be moved into the job database");
        txn.Commit();
    } catch (CppSQLite3Exception& e) {
        return fail(std::string("the points of the older archive cannot be moved into the job database (") +
                    e.errorMessage() + ")");
    }
    if (vSaveDocument()) {
        m_dDbVersion = kvdb::dReadDbVersion();
        return true;
    }
    DataBase_Drop_Tables();
    return fail("the archive of version " + std::to_string(oldVersion) +
                " cannot be rewritten in the current version (" + GetLastError().ToUtf8() + ")");
}

void CRTKDoc::OnCloseDocument() { CDocument::OnCloseDocument(); }

CString CRTKDoc::strGetArchivePath() const {
    // The device upper-cased the path because its file system ignores case;
    // here the case is kept and only the extension is compared without it.
    if (kvHasExtension(m_strPathName, L".rpb")) return m_strPathName;
    CString folder = m_strPathName;
    if (!folder.IsEmpty() && folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"/";
    return folder + m_strTitle + L".rpb";
}

BOOL CRTKDoc::vSaveDocument() {
    // A document that was read with an error flag has nothing trustworthy to
    // save first; the archive below is written from what it holds now.
    return CDocument::OnSaveDocument(strGetArchivePath());
}

CString CRTKDoc::strGetNextPtName() {
    if (!m_pGPSPoints || m_pGPSPoints->GetSize(FALSE) == 0) return CString();
    if (m_pTopoOption && m_pTopoOption->bGetSameName()) return m_strLastPtName;
    int step = m_pTopoOption ? m_pTopoOption->m_nAutoStep : 1;
    return strIncName(m_strLastPtName, step);
}

// ---- conventions: to the new-form system while one is installed, else the classic one

#define KV_FORWARD(call)                                         \
    do {                                                         \
        if (bGetUseNewDatum() && pGetNewDatum()) {               \
            pGetNewDatum()->call;                                \
        } else {                                                 \
            m_Datum.call;                                        \
            SetSystem(m_Datum.GetSystemParameters(1));           \
        }                                                        \
    } while (0)

void CRTKDoc::SetNorthAziSystem() { KV_FORWARD(SetNorthAziSystem()); }
void CRTKDoc::SetSouthAziSystem() { KV_FORWARD(SetSouthAziSystem()); }
void CRTKDoc::SetPosDir_Nor() { KV_FORWARD(SetPosDir_Nor()); }
void CRTKDoc::SetPosDir_South() { KV_FORWARD(SetPosDir_South()); }
void CRTKDoc::SetPosDir_East() { KV_FORWARD(SetPosDir_East()); }
void CRTKDoc::SetPosDir_West() { KV_FORWARD(SetPosDir_West()); }
#undef KV_FORWARD

BOOL CRTKDoc::GetSouthAziSystem() {
    return (bGetUseNewDatum() && pGetNewDatum()) ? pGetNewDatum()->GetSouthAziSystem() : m_Datum.GetSouthAziSystem();
}

bool CRTKDoc::GetPosDir_SouthOrNorth() {
    return (bGetUseNewDatum() && pGetNewDatum()) ? pGetNewDatum()->GetPosDir_SouthOrNorth()
                                                 : m_Datum.GetPosDir_SouthOrNorth();
}

bool CRTKDoc::GetPosDir_WestOrEast() {
    return (bGetUseNewDatum() && pGetNewDatum()) ? pGetNewDatum()->GetPosDir_WestOrEast()
                                                 : m_Datum.GetPosDir_WestOrEast();
}

// ---- map support

BOOL CRTKDoc::bGetDrawRect(int& flag, CRectRange* range) {
    if (m_pGPSPoints) m_pGPSPoints->bGetDrawRect(range, flag);
    if (m_pStakePoints) m_pStakePoints->bGetDrawRect(range, flag);
    if (m_pLines) m_pLines->bGetDrawRect(range, flag);
    if (m_pDraws) m_pDraws->bGetDrawRect(flag, range);
    return TRUE;
}

BOOL CRTKDoc::bGetContDrawRect(int& flag, CRectRange* range) {
    if (m_pGPSPoints) m_pGPSPoints->bGetContDrawRect(flag, range);
    return TRUE;
}

// ---- database hooks

CMyObArray* CRTKDoc::pDbPointGroups() { return m_pGPSPoints ? &m_pGPSPoints->m_GPSPtArray : nullptr; }

CMyObArray* CRTKDoc::pDbStakeList() { return m_pStakePoints ? &m_pStakePoints->m_StakePtArray : nullptr; }

void CRTKDoc::vDbAddRecycled(int recycleIndex, CPointArray* point) {
    if (m_pGPSPoints) {
        m_pGPSPoints->vAddRecycled(recycleIndex, point);
    } else {
        delete point;
    }
}
