#include "kvrtk/platform/mfc/document.h"

#include "kvrtk/platform/mfc/file.h"

IMPLEMENT_DYNAMIC(CDocument, CObject)

void CDocument::SetPathName(LPCTSTR pathName, BOOL) {
    m_strPathName = pathName ? pathName : L"";
    CString name = kvFileNameOf(m_strPathName);
    CString ext = kvExtensionOf(name);
    m_strTitle = name.Left(name.GetLength() - ext.GetLength());
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR pathName) {
    m_strLastError.Empty();
    CFile file;
    CFileException fe;
    if (!file.Open(pathName, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
        m_strLastError.Format(L"cannot open %s (error %d)", pathName, fe.m_lOsError);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE);
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
    } catch (const CArchiveException& e) {
        m_strLastError = CString(e.what());
        DeleteContents();
        return FALSE;
    } catch (const CFileException& e) {
        m_strLastError.Format(L"cannot read %s (error %d)", pathName, e.m_lOsError);
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR pathName) {
    m_strLastError.Empty();
    CAtomicFile file;
    CFileException fe;
    if (!file.Open(pathName, CFile::modeCreate | CFile::modeWrite, &fe)) {
        m_strLastError.Format(L"cannot create %s (error %d)", pathName, fe.m_lOsError);
        return FALSE;
    }
    try {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        Serialize(ar);
        ar.Close();
    } catch (const CArchiveException& e) {
        m_strLastError = CString(e.what());
        return FALSE;  // the temporary file goes with `file`; the target is untouched
    } catch (const CFileException& e) {
        m_strLastError.Format(L"cannot write %s (error %d)", pathName, e.m_lOsError);
        return FALSE;
    }
    if (!file.Commit()) {
        m_strLastError.Format(L"cannot replace %s", pathName);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() { DeleteContents(); }

void CDocument::Serialize(CArchive&) {}
