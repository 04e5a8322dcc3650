// CStakeGraphOption: the small option record of the road and quake-line
// guidance window, kept beside the program in "StakeGraphOption.ini" rather
// than in the job.
//
// The file holds four lines: the tolerance ("%.3f") and the integers byte A,
// flags and byte B ("%d"), each line ending in CR LF. Every record reads the
// file when it is made (vInit) and writes it back when it goes away; the file
// is replaced atomically, so an interrupted write leaves the old one. A
// missing or unreadable file leaves the defaults (0.02 m, 0, 7, 1); a file
// that cannot be written is skipped silently.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CStakeGraphOption {
public:
    enum : BYTE { kCheck = 0x01, kPtName = 0x02, kSaveError = 0x04, kDisMode = 0x08 };

    CStakeGraphOption();
    CStakeGraphOption(const CStakeGraphOption& other);
    // Takes the source by value: the copy's destruction rewrites the file
    // with the copied values.
    CStakeGraphOption& operator=(CStakeGraphOption other);
    ~CStakeGraphOption();

    // Defaults, then the values of the option file where it has them.
    void vInit();
    // Writes the option file now; FALSE when it could not be written.
    BOOL bSave() const;
    // Path of the option file in the program folder.
    static CString strOptionFile();

    void vSetCheck(BOOL on);
    BOOL bGetCheck() const;
    void vSetPtName(BOOL on);
    BOOL bGetPtName() const;
    void vSetSaveError(BOOL on);
    BOOL bGetSaveError() const;
    // On: the close view is centred on the target instead of the position.
    void vSetDisMode(BOOL on);
    BOOL bAimCenter() const;

    double m_dTolerance = 0.02;  // metres; the window beeps at or below it
    BYTE m_byA = 0;              // stored and restored only
    BYTE m_byFlags = 7;
    BYTE m_byB = 1;              // stored and restored only
};

KVRTK_API_END
