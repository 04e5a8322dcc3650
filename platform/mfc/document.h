// CDocument: the base of the job document. Opening reads the whole file through
// Serialize; saving writes a temporary file beside the target and renames it
// over the target only after the archive is complete and synced.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/archive.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/object.h"

KVRTK_API_BEGIN

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override = default;

    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCTSTR pathName, BOOL addToMRU = TRUE);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR title) { m_strTitle = title; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; FALSE (after DeleteContents) when the
    // file cannot be opened or the archive is malformed.
    virtual BOOL OnOpenDocument(LPCTSTR pathName);
    // Writes through Serialize into a temporary file and replaces the target
    // atomically; FALSE with the target untouched on any failure.
    virtual BOOL OnSaveDocument(LPCTSTR pathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    void Serialize(CArchive& ar) override;

    // Why the last open or save failed (empty after success).
    const CString& GetLastError() const { return m_strLastError; }

protected:
    CString m_strPathName;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
    CString m_strLastError;
};

KVRTK_API_END
