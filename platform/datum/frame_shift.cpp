// The datum shift from the receiver's frame through PROJ (frame_shift.h).
// The operation is set up on first use from its definition, on the datum
// library's quiet PROJ context, and set up anew when the definition changes.
#include "kvrtk/platform/datum/frame_shift.h"

#include <proj.h>

#include <cmath>
#include <sstream>

#include "kvrtk/platform/datum/datum_internal.h"

struct CFrameShift::Operation {
    explicit Operation(const std::string& text) : pj(kvdatum::NewPj(text)) {}
    ~Operation() { kvdatum::FreePj(pj); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    PJ* pj;
};

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// True when PROJ finds the grid named `name` as a grid of some kind.
bool gridFound(const std::string& name) {
    for (const char* kind : {"+proj=hgridshift +grids=", "+proj=vgridshift +multiplier=1 +grids=",
                             "+proj=xyzgridshift +grids="}) {
        PJ* pj = kvdatum::NewPj(kind + name);
        if (pj) {
            kvdatum::FreePj(pj);
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {
// Days from 1 January 1970 to the given date of the Gregorian calendar
// (H. Hinnant's days_from_civil).
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}
}  // namespace

double dGpsTimeAsYear(int week, double seconds) {
    if (week <= 0 || !std::isfinite(seconds)) return 0;
    auto dayOf = [](long y, unsigned m, unsigned d) { return static_cast<double>(daysFromCivil(y, m, d)); };
    const double days = dayOf(1980, 1, 6) + week * 7.0 + seconds / 86400.0;
    long year = 1980 + static_cast<long>(std::floor((days - dayOf(1980, 1, 1)) / 365.2425));
    while (dayOf(year + 1, 1, 1) <= days) ++year;
    while (dayOf(year, 1, 1) > days) --year;
    const double start = static_cast<double>(daysFromCivil(year, 1, 1));
    const double length = static_cast<double>(daysFromCivil(year + 1, 1, 1)) - start;
    return static_cast<double>(year) + (days - start) / length;
}

bool CFrameShift::bTimeDependent() const {
    return strOperation.find("t_epoch") != std::string::npos || strOperation.find("+dt=") != std::string::npos ||
           strOperation.find("deformation") != std::string::npos;
}

BOOL CFrameShift::bToSystem(double& B, double& L, double& H, double year) const {
    return bRun(B, L, H, year, true);
}

BOOL CFrameShift::bFromSystem(double& B, double& L, double& H, double year) const {
    return bRun(B, L, H, year, false);
}

BOOL CFrameShift::bRun(double& B, double& L, double& H, double year, bool forward) const {
    if (strOperation.empty()) return TRUE;
    if (!std::isfinite(B) || !std::isfinite(L) || !std::isfinite(H)) return FALSE;
    if (!m_op || m_opText != strOperation) {
        m_op = std::make_shared<Operation>(strOperation);
        m_opText = strOperation;
    }
    if (!m_op->pj) return FALSE;
    const double t = year != 0 ? year : dEpoch;
    // The operation runs between geographic systems: latitude first, degrees.
    PJ_COORD c = proj_coord(B / kvdatum::kDeg, L / kvdatum::kDeg, H, std::isfinite(t) && t != 0 ? t : 0);
    proj_errno_reset(m_op->pj);
    PJ_COORD r = proj_trans(m_op->pj, forward ? PJ_FWD : PJ_INV, c);
    const int err = proj_errno(m_op->pj);
    proj_errno_reset(m_op->pj);
    if (err != 0 || !std::isfinite(r.v[0]) || !std::isfinite(r.v[1]) || !std::isfinite(r.v[2]) ||
        r.v[0] == HUGE_VAL)
        return FALSE;
    B = r.v[0] * kvdatum::kDeg;
    L = r.v[1] * kvdatum::kDeg;
    H = r.v[2];
    return TRUE;
}

std::string CFrameShift::strMissingGrid() const {
    std::istringstream list(strGrids);
    std::string name;
    while (std::getline(list, name, ';')) {
        name = trimmed(name);
        // "name (file)": PROJ's name of the grid and the file that stood for
        // it where the job was made.
        const std::string projName = trimmed(name.substr(0, name.find(" (")));
        if (!projName.empty() && !gridFound(projName)) return name;
    }
    return "";
}
