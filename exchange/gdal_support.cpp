// GDAL's drivers, messages and temporary targets: see gdal_support.h.
#include "exchange/gdal_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <cpl_error.h>
#include <gdal.h>

#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"

namespace kvexchange::gdal {

void vRegisterDrivers() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

namespace {
void CPL_STDCALL KeepMessage(CPLErr level, CPLErrorNum, const char* message) {
    auto* trap = static_cast<CErrorTrap*>(CPLGetErrorHandlerUserData());
    if (trap && level >= CE_Failure) trap->vKeep(message);
}
}  // namespace

CErrorTrap::CErrorTrap() {
    CPLPushErrorHandlerEx(KeepMessage, this);
    CPLErrorReset();
}

CErrorTrap::~CErrorTrap() { CPLPopErrorHandler(); }

CTemporaryTarget::CTemporaryTarget(const CString& target) : m_target(kvNativePath(target)) {
    const CString folder = kvFolderOf(target);
    const CString prefix = (folder.IsEmpty() ? CString() : folder + L"/") + L"." + kvFileNameOf(target) + L".tmp-";
    const CString reserved = kvCreateTempFile(prefix);
    if (reserved.IsEmpty()) return;
    m_reserved = kvNativePath(reserved);
    m_path = m_reserved + kvExtensionOf(target).ToUtf8();
}

CTemporaryTarget::~CTemporaryTarget() {
    if (!m_path.empty() && !m_done) ::unlink(m_path.c_str());
    if (!m_reserved.empty()) ::unlink(m_reserved.c_str());
}

bool CTemporaryTarget::bCommit(std::string& error) {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = m_target + ": cannot be written (" + std::strerror(errno) + ")";
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    if (!MoveFileExW(CString::FromUtf8(m_path), CString::FromUtf8(m_target), MOVEFILE_REPLACE_EXISTING)) {
        error = m_target + ": cannot be replaced (" + std::strerror(errno) + ")";
        return false;
    }
    m_done = true;
    return true;
}

}  // namespace kvexchange::gdal
