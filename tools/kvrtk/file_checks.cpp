#include "tools/kvrtk/file_checks.h"

#include "kvrtk/platform/mfc/file.h"

namespace kvtool {

bool CheckInputFile(const std::string& path, std::string& error) {
    const CString wide = CString::FromUtf8(path);
    if (const std::string reason = kvNotRegularFileReason(wide); !reason.empty()) {
        error = path + ": " + reason + ", not a regular file";
        return false;
    }
    return true;
}

bool CheckOutputFile(const std::string& path, std::string& error) {
    if (const std::string reason = kvNotRegularFileReason(CString::FromUtf8(path)); !reason.empty()) {
        error = path + ": " + reason + ", not a regular file; nothing is written there";
        return false;
    }
    return true;
}

}  // namespace kvtool
