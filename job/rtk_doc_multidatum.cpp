// The list of new-form coordinate systems that the controller offers, kept in
// "NewDatums.ini" in the program folder: a 32-bit count, then each system.
#include <memory>

#include "kvrtk/job.h"

static CString newDatumsPath() { return strGetExeFilePath() + L"/NewDatums.ini"; }

bool CRTKDoc::IniteMulitDatum() {
    vDeleteMultiDatum();
    CFile file;
    if (!file.Open(newDatumsPath(), CFile::modeRead)) return false;
    std::vector<std::unique_ptr<CDatumNew>> loaded;
    try {
        CArchive ar(&file, CArchive::load);
        int count = 0;
        ar >> count;
        for (int i = 0; i < count; ++i) {
            auto system = std::make_unique<CDatumNew>();
            system->SetSerializeFlag(1);
            system->Serialize(ar);
            loaded.push_back(std::move(system));
        }
    } catch (const CArchiveException&) {
        // A damaged side file offers the systems read before the damage.
    } catch (const CFileException&) {
    }
    for (auto& s : loaded) m_MultiDatum.push_back(s.release());
    return true;
}

bool CRTKDoc::RecordNewDatums() {
    CAtomicFile file;
    if (!file.Open(newDatumsPath())) return false;
    try {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<int>(m_MultiDatum.size());
        for (CDatumNew* s : m_MultiDatum) s->Serialize(ar);
        ar.Close();
    } catch (const CFileException&) {
        return false;  // the old file stays
    } catch (const CArchiveException&) {
        return false;
    }
    return file.Commit() != FALSE;
}

CDatumNew* CRTKDoc::MultiDatum_Get(int index) const {
    return index >= 0 && index < MultiDatum_Size() ? m_MultiDatum[static_cast<size_t>(index)] : nullptr;
}

void CRTKDoc::MultiDatum_Add(CDatumNew* system) {
    if (!system) return;
    for (int i = 0; i < MultiDatum_Size(); ++i) {
        if (m_MultiDatum[static_cast<size_t>(i)]->strName == system->strName) {
            MultiDatum_Replace(system, i);
            return;
        }
    }
    m_MultiDatum.push_back(system);
}

void CRTKDoc::MultiDatum_Replace(CDatumNew* system, int index) {
    if (index < 0 || index >= MultiDatum_Size() || !system) return;
    CDatumNew*& slot = m_MultiDatum[static_cast<size_t>(index)];
    if (slot != system) delete slot;
    slot = system;
}

void CRTKDoc::MultiDatum_Remove(int index) {
    if (index < 0 || index >= MultiDatum_Size()) return;
    delete m_MultiDatum[static_cast<size_t>(index)];
    m_MultiDatum.erase(m_MultiDatum.begin() + index);
}

void CRTKDoc::MultiDatum_SetCurIndex(int index) {
    CDatumNew* entry = MultiDatum_Get(index);
    if (!entry) return;
    // The document keeps its own copy as the installed system, so that editing
    // or removing list entries never leaves the datum library pointing at a
    // deleted system.
    if (!m_pCurDatumNew) m_pCurDatumNew = new CDatumNew;
    if (m_pCurDatumNew != entry) *m_pCurDatumNew = *entry;
    m_nCurMultiDatum = index;
    if (CDatumBase* proj = m_pCurDatumNew->pGetDatumBase()) {
        proj->vComputeEllipse(m_pCurDatumNew->dA, m_pCurDatumNew->dF, m_pCurDatumNew->dMapHigh);
        proj->vComputeParameter();
    }
    pSetNewDatum(m_pCurDatumNew);
}

void CRTKDoc::vLoadMultiDatumAfterImport() {
    IniteMulitDatum();
    if (!m_pCurDatumNew) return;
    int index = MultiDatum_Size();
    for (int i = 0; i < MultiDatum_Size(); ++i) {
        if (m_MultiDatum[static_cast<size_t>(i)]->strName == m_pCurDatumNew->strName) {
            index = i;
            break;
        }
    }
    MultiDatum_Add(new CDatumNew(*m_pCurDatumNew));
    MultiDatum_SetCurIndex(index);
}
