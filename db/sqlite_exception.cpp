// The one exception type of the SQL access layer.
#include <sqlite3.h>

#include <cstring>

#include "kvrtk/sqlite.h"
#include "kvrtk/platform/win/win.h"

// Builds the whole message once as "NAME[code]: detail". For example, SQLITE_BUSY with the detail
// "database is locked" gives "SQLITE_BUSY[5]: database is locked". A null detail leaves the part
// after the colon empty.
CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* detail, bool deleteDetail)
    : m_nErrCode(errorCode),
      m_pszErrMess(sqlite3_mprintf("%s[%d]: %s", errorCodeAsString(errorCode), errorCode, detail ? detail : "")) {
    // With deleteDetail set, the detail was allocated by SQLite, as the error text of sqlite3_exec
    // or sqlite3_get_table is. It is freed only here, after the formatted message already holds a
    // copy of it.
    if (deleteDetail && detail != nullptr) sqlite3_free(const_cast<char*>(detail));
}

// Each copy gets its own message, so every object frees only its own. The wide text is not copied;
// TerrorMessage rebuilds it on demand.
CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_nErrCode(other.m_nErrCode), m_pszErrMess(sqlite3_mprintf("%s", other.errorMessage())) {}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
    if (this == &other) return *this;
    // The new copy is made before the old message is freed. The cached wide text is dropped
    // because it belonged to the old message.
    char* copy = sqlite3_mprintf("%s", other.errorMessage());
    sqlite3_free(m_pszErrMess);
    m_pszErrMess = copy;
    m_nErrCode = other.m_nErrCode;
    m_strWide.clear();
    return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_pszErrMess); }

// True for either of the two lock-conflict codes: the database is busy, or a table is locked.
bool CppSQLite3Exception::isLocked() const {
    return m_nErrCode == SQLITE_BUSY || m_nErrCode == SQLITE_LOCKED;
}

const wchar_t* CppSQLite3Exception::TerrorMessage() {
    // The narrow message is in the system code page; at most 400 characters
    // are kept, as the device's message buffer held.
    const char* narrow = errorMessage();
    // The first call only measures. The size counts the terminator, and zero means the conversion
    // failed, which then yields an empty text.
    const int needed = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(needed > 0 ? needed : 1), L'\0');
    if (needed > 0) MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide.data(), needed);
    // Cuts the string back to the converted characters, so the terminator is no longer counted
    // when the cap is applied.
    wide.resize(std::wcslen(wide.c_str()));
    if (wide.size() > 399) wide.resize(399);
    // The returned pointer stays valid until the next call or until the exception is destroyed,
    // and each call converts again.
    m_strWide = std::move(wide);
    return m_strWide.c_str();
}

// Names only the primary result codes. An extended code such as SQLITE_IOERR_READ has its own
// value and so falls to UNKNOWN_ERROR.
const char* CppSQLite3Exception::errorCodeAsString(int errorCode) {
    switch (errorCode) {
        case SQLITE_OK: return "SQLITE_OK";
        case SQLITE_ERROR: return "SQLITE_ERROR";
        case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
        case SQLITE_PERM: return "SQLITE_PERM";
        case SQLITE_ABORT: return "SQLITE_ABORT";
        case SQLITE_BUSY: return "SQLITE_BUSY";
        case SQLITE_LOCKED: return "SQLITE_LOCKED";
        case SQLITE_NOMEM: return "SQLITE_NOMEM";
        case SQLITE_READONLY: return "SQLITE_READONLY";
        case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
        case SQLITE_IOERR: return "SQLITE_IOERR";
        case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
        case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
        case SQLITE_FULL: return "SQLITE_FULL";
        case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
        case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
        case SQLITE_EMPTY: return "SQLITE_EMPTY";
        case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
        case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
        case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
        case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
        case SQLITE_MISUSE: return "SQLITE_MISUSE";
        case SQLITE_NOLFS: return "SQLITE_NOLFS";
        case SQLITE_AUTH: return "SQLITE_AUTH";
        case SQLITE_FORMAT: return "SQLITE_FORMAT";
        case SQLITE_RANGE: return "SQLITE_RANGE";
        case SQLITE_ROW: return "SQLITE_ROW";
        case SQLITE_DONE: return "SQLITE_DONE";
        case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
        default: return "UNKNOWN_ERROR";
    }
}
