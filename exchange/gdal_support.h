// What the exchange files written and read through GDAL share: the drivers
// registered once, GDAL's messages kept from the terminal and turned into
// the reason of a failure, and the temporary file that a written dataset is
// made in before it replaces its target.
#pragma once
#include <string>

#include "kvrtk/platform/mfc/cstring.h"

namespace kvexchange::gdal {

// Registers GDAL's drivers (once per process).
void vRegisterDrivers();

// While it lives, GDAL's warnings and errors on this thread are kept instead
// of printed; the last failure's text is the reason a caller gives.
class CErrorTrap {
public:
    CErrorTrap();
    ~CErrorTrap();
    CErrorTrap(const CErrorTrap&) = delete;
    CErrorTrap& operator=(const CErrorTrap&) = delete;
    bool bFailed() const { return !m_last.empty(); }
    const std::string& strLast() const { return m_last; }
    void vClear() { m_last.clear(); }
    void vKeep(const char* message) { m_last = message && *message ? message : "unknown failure"; }

private:
    std::string m_last;
};

// A dataset written beside its target under a hidden temporary name (with
// the target's extension, which GDAL's drivers look at) and renamed over the
// target once complete and on the disk. Without Commit the temporary file is
// removed.
class CTemporaryTarget {
public:
    explicit CTemporaryTarget(const CString& target);
    ~CTemporaryTarget();
    CTemporaryTarget(const CTemporaryTarget&) = delete;
    CTemporaryTarget& operator=(const CTemporaryTarget&) = delete;
    // Empty when no temporary file could be made in the target's folder.
    const std::string& strPath() const { return m_path; }
    // Syncs the closed temporary file and renames it over the target.
    bool bCommit(std::string& error);

private:
    std::string m_reserved;  // the unique name reserved in the folder
    std::string m_path;      // the reserved name with the extension
    std::string m_target;
    bool m_done = false;
};

}  // namespace kvexchange::gdal
