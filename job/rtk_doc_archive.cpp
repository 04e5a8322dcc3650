// The job archive: a flat stream of records written by direct Serialize calls
// (no class records). Version 3012 is written; 3010 and 3011, which still
// carried the points, stake points and coordinate systems, are read whole and
// their content then moved into a new job database (CRTKDoc::bFinishUpgrade).
#include <memory>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "kvrtk/stakeout.h"
#include "kvrtk/support.h"

namespace {

void storeRecords(CRTKDoc& d, CArchive& ar) {
    d.m_nArchiveVersion = kArchiveVersion;
    ar << d.m_nArchiveVersion;
    ar << d.m_strDescription << d.m_strOperator << d.m_strNotes;
    ar << d.m_nValueA << d.m_nValueB;
    ar << d.m_strLastPtName;
    d.m_pWorkMode->Serialize(ar);
    d.m_pBaseConfig->Serialize(ar);
    d.m_pRoverConfig->Serialize(ar);
    d.m_pRapidOption->Serialize(ar);
    d.m_pContOption->Serialize(ar);
    d.m_pStakePtOption->Serialize(ar);
    d.m_pVRSRoverConfig->Serialize(ar);
    d.m_pStakeDLOption->Serialize(ar);
    g_Antenna.Serialize(ar);
    d.m_pDraws->Serialize(ar);
    d.m_RefPt.Serialize(ar);
    ar << d.m_wSectionMask;
    ar << fGetTimeZone();
    ar << d.m_byValue;
    d.m_pStakeLineOption->Serialize(ar);
    d.m_pTopoOption->Serialize(ar);
    d.m_pObsCtrlOption->Serialize(ar);
    d.m_pLines->Serialize(ar);
    d.m_pPointCheck->Serialize(ar);
}

}  // namespace

void CRTKDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_nException = 0;
        try {
            storeRecords(*this, ar);
        } catch (...) {
            // A half-written archive must not replace the old one: the flag is
            // set and the failure reaches the save, which then keeps the old file.
            m_nException = 1;
            throw;
        }
        return;
    }

    try {
        int version = 0;
        ar >> version;
        // An older archive is read whole before the job database is touched:
        // its points move into the database only once the archive has proved
        // readable to the end (bFinishUpgrade), so that a damaged archive (or
        // a current one whose version was damaged) changes nothing.
        vInitialDoc();
        m_nArchiveVersion = version;
        if (version < kArchiveOldestVersion) {
            m_byTooOld = 1;
            return;
        }
        if (version > kArchiveVersion) {
            m_byTooNew = 1;
            return;
        }

        ar >> m_strDescription >> m_strOperator >> m_strNotes;
        vSetDir(m_strDescription);
        ar >> m_nValueA >> m_nValueB;
        ar >> m_strLastPtName;
        m_pWorkMode->Serialize(ar);
        m_pBaseConfig->Serialize(ar);
        m_pRoverConfig->Serialize(ar);
        m_pRapidOption->Serialize(ar);
        m_pContOption->Serialize(ar);
        m_pStakePtOption->Serialize(ar);
        m_pVRSRoverConfig->Serialize(ar);
        m_pStakeDLOption->Serialize(ar);
        g_Antenna.Serialize(ar);

        if (pGetNewDatum() == m_pCurDatumNew) pSetNewDatum(nullptr);
        delete m_pCurDatumNew;
        m_pCurDatumNew = new CDatumNew;
        BYTE layout = version == 3010 ? 0 : 1;
        m_Datum.SetSerializeFlag(layout);
        m_pCurDatumNew->SetSerializeFlag(layout);
        if (version < kArchiveVersion) {
            m_Datum.Serialize(ar);
            m_pCurDatumNew->Serialize(ar);
        }

        m_pDraws->Serialize(ar);
        m_RefPt.Serialize(ar);
        vInstallCoordinateSystem();
        m_RefPt.bComShiftPar(nullptr);

        float timeZone = 0;
        ar >> m_wSectionMask >> timeZone >> m_byValue;
        vSetTimeZone(timeZone);
        m_pStakeLineOption->Serialize(ar);
        m_pTopoOption->Serialize(ar);
        m_pObsCtrlOption->Serialize(ar);

        if (version < kArchiveVersion) {
            m_pGPSPoints->Serialize(ar);
            m_pStakePoints->Serialize(ar);
            m_pLines->Serialize(ar);
            m_pPointCheck->Serialize(ar);
        } else {
            m_pLines->Serialize(ar);
            m_pPointCheck->Serialize(ar);
            bool imported = false;
            try {
                imported = DataBase_Import_Tables();
            } catch (const CppSQLite3Exception& e) {
                Logger::Log(1, L"DataBase_Import_Tables : %hs", e.errorMessage());
                m_strDbProblem = e.errorMessage();
                imported = false;
            }
            m_pGPSPoints->vRebuildIndex();
            if (!imported) {
                m_nDbError = 1;
                return;
            }
            vInstallCoordinateSystem();
            vLoadMultiDatumAfterImport();
        }
        vInitGeoid();
    } catch (const CArchiveException&) {
        m_nException = 1;
    } catch (const CFileException&) {
        m_nException = 1;
    } catch (const CppSQLite3Exception& e) {
        Logger::Log(1, L"CRTKDoc::Serialize : %hs", e.errorMessage());
        m_strDbProblem = e.errorMessage();
        m_nDbError = 1;
    } catch (const std::bad_alloc&) {
        m_nException = 1;
    }
}

void CRTKDoc::vInstallCoordinateSystem() {
    SetSystem(m_Datum.GetSystemParameters(1));
    if (!bGetUseNewDatum()) SetEgm(m_Datum.pGetEgm());
    if (m_pCurDatumNew && m_pCurDatumNew->pGetDatumBase()) {
        CDatumBase* proj = m_pCurDatumNew->pGetDatumBase();
        proj->vComputeEllipse(m_pCurDatumNew->dA, m_pCurDatumNew->dF, m_pCurDatumNew->dMapHigh);
        proj->vComputeParameter();
        pSetNewDatum(m_pCurDatumNew);
    }
    if (bGetUseNewDatum() && m_pCurDatumNew) SetEgm(m_pCurDatumNew->pGetEgm());
}

void CRTKDoc::vInitGeoid() {
    if (!bGetUseNewDatum() || !m_pCurDatumNew) {
        m_Datum.InitGGFFile();
        SetEgm(m_Datum.pGetEgm());
    } else {
        m_pCurDatumNew->InitGGFFile();
        SetEgm(m_pCurDatumNew->pGetEgm());
    }
}

void CRTKDoc::vSetCurNewDatum(const CDatumNew& system) {
    if (!m_pCurDatumNew) m_pCurDatumNew = new CDatumNew;
    *m_pCurDatumNew = system;
    vInstallCoordinateSystem();
    vInitGeoid();
}
