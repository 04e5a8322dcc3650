// The few operating-system services that the libraries and the kvrtk command
// call: files and folders, the clock, wide/narrow text conversion, beeps,
// message boxes and the program folder. Clock and message boxes go through
// replaceable hooks so that a host (or a test) decides what they do; the
// defaults never block.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <functional>
#include <string>
#include <vector>

#include "kvrtk/platform/mfc/cstring.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Deletes a file; FALSE when it does not exist or cannot be removed.
BOOL DeleteFileW(LPCWSTR path);

// What a path names (GetFileAttributesW): INVALID_FILE_ATTRIBUTES when
// nothing is there (or it cannot be looked at), else FILE_ATTRIBUTE_DIRECTORY
// for a folder, FILE_ATTRIBUTE_NORMAL for anything else, with
// FILE_ATTRIBUTE_READONLY added when the process may not write it.
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
DWORD GetFileAttributesW(LPCWSTR path);

// Creates one folder (its parent must exist); FALSE when something of that
// name is there already or the folder cannot be made. Security attributes
// are not supported: pass nullptr.
BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes = nullptr);

// A new, empty folder with a unique name that starts with prefix, in the
// system's temporary folder (/tmp); the caller owns it and removes it. Empty
// when none can be made.
CString kvCreateTempFolder(const CString& prefix);

// The path with its existing leading part resolved (symbolic links, "." and
// "..", made absolute) and the rest appended as written, so that two paths
// name the same file, existing or not yet, when these agree. Empty when the
// path is empty or cannot be resolved.
CString kvCanonicalPath(const CString& path);

// The running program's own file, as a full path (GetModuleFileName of the
// process), whatever KVRTK_HOME says; empty when it cannot be read.
CString kvGetExecutablePath();

// Moves (renames) a file (MoveFileEx). With MOVEFILE_REPLACE_EXISTING a file
// at the new name is replaced in one step; without it the move is refused
// when something is there. FALSE when the move fails.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1u;
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags);

// A new, empty file whose path is pathPrefix followed by six characters that
// make it unique; the caller owns it and removes it. Empty when none can be
// made (the folder is missing or not writable).
CString kvCreateTempFile(const CString& pathPrefix);

// What the file system knows of a path (GetFileInformationByHandle): its
// attributes as GetFileAttributesW gives them, whether it is an ordinary file
// (not a folder, device or pipe), the file's identity on its file system (two
// paths of one file system with equal identities name the same file; a file
// replaced by another gets a new one) and its last write time in seconds since 1970. FALSE when
// nothing is there.
struct KvFileInfo {
    DWORD dwAttributes = INVALID_FILE_ATTRIBUTES;
    BOOL bOrdinaryFile = FALSE;
    unsigned long long uFileIndex = 0;
    long long nLastWriteSeconds = 0;
};
BOOL kvGetFileInfo(LPCWSTR path, KvFileInfo& info);

// The names in a folder (FindFirstFile/FindNextFile over "*"), without "."
// and "..", in no particular order; empty when the folder cannot be read.
std::vector<CString> kvListFolder(const CString& folder);

// UTC (GetSystemTime) and local time (GetLocalTime) from the clock hook.
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);
DWORD GetTickCount();
// Installs a clock returning UTC; an empty function restores the system clock.
// Returns the clock it replaces.
std::function<SYSTEMTIME()> kvSetClock(std::function<SYSTEMTIME()> clock);

// Code pages: the system ANSI code page of this platform is UTF-8.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
// Same contract as the system calls: with a zero output size they return the
// size needed; otherwise the count written, or 0 when it does not fit. A
// narrow output never ends inside a multi-byte character.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, wchar_t* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);
// UTF-8 text of at most maxBytes bytes, cut only between characters.
std::string kvUtf8Prefix(const CString& text, size_t maxBytes);

// Message boxes and beeps.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
struct HWND__;
typedef HWND__* HWND;
using KvMessageSink = std::function<int(const CString& text, const CString& caption, UINT type)>;
// Installs the sink; an empty function restores the default (stderr, answers IDOK).
KvMessageSink kvSetMessageSink(KvMessageSink sink);
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK);
using KvBeepSink = std::function<void(UINT type)>;
KvBeepSink kvSetBeepSink(KvBeepSink sink);
BOOL MessageBeep(UINT type);

// Program folder: the running executable's folder, unless KVRTK_HOME or
// kvSetProgramFolder names another. Returned with a trailing '/'.
CString kvGetProgramFolder();
CString kvSetProgramFolder(const CString& folder);  // empty restores the default; returns the old value

KVRTK_API_END
