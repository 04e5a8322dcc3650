// kvrtk new | info | add-point | list | convert
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/stakeout.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/epsg_system.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

constexpr double kDeg = M_PI / 180.0;

bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// "UTM50N" / "UTM33S": a WGS 84 UTM zone.
bool builtInSystem(const std::string& name, CDatumNew& system) {
    if (name.size() < 5 || (name.rfind("UTM", 0) != 0 && name.rfind("utm", 0) != 0)) return false;
    char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
    if (hemi != 'N' && hemi != 'S') return false;
    int zone = std::atoi(name.substr(3, name.size() - 4).c_str());
    if (zone < 1 || zone > 60) return false;
    CDatumBase* utm = CDatumBase::pCreate(28);
    utm->Hemisphere = hemi;
    utm->Utm_Override = 1;
    utm->Utm_Zone = zone;
    utm->dOLon = (zone * 6 - 183) * kDeg;
    utm->dScale = 0.9996;
    utm->dE0 = 500000.0;
    utm->dN0 = hemi == 'S' ? 10000000.0 : 0.0;
    system.vSetDatumBase(utm);
    system.strName = CString::FromUtf8("WGS 84 / UTM zone " + std::to_string(zone) + hemi);
    return true;
}

std::string systemSummary(CRTKDoc& doc) {
    CDatumNew* s = doc.m_pCurDatumNew;
    if (!s) return "(none)";
    std::ostringstream out;
    out << s->strName.ToUtf8() << " (" << CString(CDatumBase::strGetTypeName(s->DatumType)).ToUtf8() << ", "
        << s->strElipName.ToUtf8() << ", ";
    switch (s->uSevenPar) {
        case 0: out << "no datum transformation"; break;
        case 1: out << "3-parameter transformation"; break;
        default: out << "7-parameter transformation"; break;
    }
    out << ")";
    return out.str();
}

// Arguments of the form JOB.rpb [SWITCH]; false on anything else.
bool parseJobAndSwitch(const Args& args, const char* name, std::string& path, bool& on) {
    for (const auto& a : args) {
        if (a == name) {
            on = true;
        } else if (a.empty() || a[0] == '-' || !path.empty()) {
            return false;
        } else {
            path = a;
        }
    }
    return !path.empty();
}

// One listed point: name, code, then grid x y h or WGS 84 latitude, longitude, height.
void printPointRow(const CPointArray& p, bool wgs84, const char* suffix) {
    double a, b, c;
    if (wgs84) {
        BLH v = p.m_GPSPoint.BLH84Get();
        a = v.B / kDeg;
        b = v.L / kDeg;
        c = v.H;
    } else {
        XYH v = p.m_GPSPoint.XYHGet();
        a = v.x;
        b = v.y;
        c = v.h;
    }
    std::printf(wgs84 ? "%s\t%s\t%.11f\t%.11f\t%.4f%s\n" : "%s\t%s\t%.4f\t%.4f\t%.4f%s\n", p.m_strName.ToUtf8().c_str(),
                p.m_strCode.ToUtf8().c_str(), a, b, c, suffix);
}

}  // namespace

int RunNew(const Args& args) {
    const Command& cmd = CommandNamed("new");
    std::string path, epsg, systemName;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--epsg" && i + 1 < args.size()) {
            epsg = args[++i];
        } else if (args[i] == "--system" && i + 1 < args.size()) {
            systemName = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage(cmd);
        } else if (path.empty()) {
            path = args[i];
        } else {
            return Usage(cmd);
        }
    }
    if (path.empty() || (!epsg.empty() && !systemName.empty())) return Usage(cmd);

    CDatumNew system;
    std::string error;
    if (!epsg.empty()) {
        std::string digits = epsg.rfind("EPSG:", 0) == 0 ? epsg.substr(5) : epsg;
        char* end = nullptr;
        long code = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end || code <= 0) return Usage(cmd);
        EpsgImport info;
        if (!SystemFromEpsg(static_cast<int>(code), system, info, error)) return Fail(error);
        std::printf("coordinate system: %s (%s), datum transformation: %s\n", info.name.c_str(),
                    info.method.c_str(), info.transform.c_str());
    } else if (!systemName.empty()) {
        if (!builtInSystem(systemName, system)) {
            CRTKDoc lookup;
            lookup.IniteMulitDatum();
            CDatumNew* found = nullptr;
            for (int i = 0; i < lookup.MultiDatum_Size(); ++i) {
                if (lookup.MultiDatum_Get(i)->strName == CString::FromUtf8(systemName)) found = lookup.MultiDatum_Get(i);
            }
            if (!found)
                return Fail("no coordinate system named '" + systemName +
                            "' (give UTMzzN/UTMzzS or a name from NewDatums.ini)");
            system = *found;
        }
    }
    auto doc = CreateJob(path, system, error);
    if (!doc) return Fail(error);
    std::printf("created %s\n", path.c_str());
    return 0;
}

int RunInfo(const Args& args) {
    if (args.size() != 1) return Usage(CommandNamed("info"));
    std::string error;
    auto doc = OpenJob(args[0], error);
    if (!doc) return Fail(error);
    std::printf("job: %s\n", args[0].c_str());
    std::printf("archive version: %d\n", doc->m_nArchiveVersion);
    std::printf("database version: %.2f\n", doc->m_dDbVersion);
    std::printf("coordinate system: %s\n", systemSummary(*doc).c_str());
    std::printf("point groups: %d\n", static_cast<int>(doc->m_pGPSPoints->GetGroupCount()));
    std::printf("points: %d\n", doc->m_pGPSPoints->GetSize(FALSE));
    std::printf("stake points: %d\n", doc->m_pStakePoints->GetSize());
    std::printf("lines: %d\n", static_cast<int>(doc->m_pLines->GetSize()));
    std::printf("calibration pairs: %d\n", doc->m_pPointCheck->nGetPairCount());
    if (!doc->m_strDescription.IsEmpty()) std::printf("description: %s\n", doc->m_strDescription.ToUtf8().c_str());
    if (!doc->m_strOperator.IsEmpty()) std::printf("operator: %s\n", doc->m_strOperator.ToUtf8().c_str());
    return 0;
}

int RunAddPoint(const Args& args) {
    const Command& cmd = CommandNamed("add-point");
    std::vector<std::string> pos;
    std::string code;
    bool stake = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--code" && i + 1 < args.size()) {
            code = args[++i];
        } else if (args[i] == "--stake") {
            stake = true;
        } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
            return Usage(cmd);
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 5) return Usage(cmd);
    double x, y, h;
    if (!parseDouble(pos[2], x) || !parseDouble(pos[3], y) || !parseDouble(pos[4], h)) {
        std::fprintf(stderr, "kvrtk: X, Y and H must be numbers\n");
        return 2;
    }
    std::string error;
    auto doc = OpenJob(pos[0], error);
    if (!doc) return Fail(error);
    CGPSPoint position;
    position.XYHSet(XYH(x, y, h));
    CPointArray point(position, CPointArray::kNormalKeyed, CString::FromUtf8(pos[1]), CString::FromUtf8(code));
    BOOL ok;
    if (stake) {
        ok = doc->m_pStakePoints->bAddOneStakePt(&point) || doc->m_pStakePoints->pGetStakePt(point.m_strName);
    } else {
        ok = doc->m_pGPSPoints->bAddOnePt(point, nullptr, FALSE);
        if (ok) doc->m_strLastPtName = point.m_strName;
    }
    if (!ok) return Fail(pos[0] + ": the job database refused the point");
    if (!SaveJob(*doc, error)) return Fail(error);
    std::printf("%s %s\n", stake ? "stake point" : "point", pos[1].c_str());
    return 0;
}

int RunList(const Args& args) {
    std::string path;
    bool wgs84 = false;
    if (!parseJobAndSwitch(args, "--wgs84", path, wgs84)) return Usage(CommandNamed("list"));
    std::string error;
    auto doc = OpenJob(path, error);
    if (!doc) return Fail(error);
    CGPSPoints& points = *doc->m_pGPSPoints;
    for (INT_PTR g = 0; g < points.GetGroupCount(); ++g) {
        CGPSPointArray* group = points.GetGroup(g);
        XYH previous;
        group->m_RefPt.bComShiftPar(&previous);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            CPointArray* p = group->GetAt(i);
            if (!p || !p->bShowPoint()) continue;
            printPointRow(*p, wgs84, "");
        }
        SetShiftPar(previous);
    }
    for (int i = 0; i < doc->m_pStakePoints->GetSize(); ++i) {
        CPointArray* p = doc->m_pStakePoints->pGetStakePt(i);
        if (!p) continue;
        printPointRow(*p, wgs84, "\tstake");
    }
    return 0;
}

int RunConvert(const Args& args) {
    std::string path;
    bool inverse = false;
    if (!parseJobAndSwitch(args, "--inverse", path, inverse)) return Usage(CommandNamed("convert"));
    std::string error;
    auto doc = OpenJob(path, error);
    if (!doc) return Fail(error);
    std::string line;
    int lineNo = 0;
    bool failed = false;
    while (std::getline(std::cin, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string a, b, c, extra;
        double v[3];
        bool ok = static_cast<bool>(in >> a >> b >> c) && !(in >> extra) && parseDouble(a, v[0]) &&
                  parseDouble(b, v[1]) && parseDouble(c, v[2]);
        if (ok && !inverse) ok = std::fabs(v[0]) <= 90.0 && std::fabs(v[1]) <= 360.0;
        if (ok) {
            CGPSPoint p;
            if (!inverse) {
                p.BLH84Set(BLH(v[0] * kDeg, v[1] * kDeg, v[2]));
                XYH r = p.XYHGet();
                ok = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.h);
                if (ok) std::printf("%.6f %.6f %.6f\n", r.x, r.y, r.h);
            } else {
                p.XYHSet(XYH(v[0], v[1], v[2]));
                BLH r = p.BLH84Get();
                ok = std::isfinite(r.B) && std::isfinite(r.L) && std::isfinite(r.H);
                if (ok) std::printf("%.11f %.11f %.6f\n", r.B / kDeg, r.L / kDeg, r.H);
            }
            if (!ok) {
                std::fprintf(stderr, "kvrtk: line %d: cannot convert \"%s\"\n", lineNo, line.c_str());
            }
        } else {
            std::fprintf(stderr, "kvrtk: line %d: expected three numbers%s, got \"%s\"\n", lineNo,
                         inverse ? " (x y h)" : " (latitude longitude height)", line.c_str());
        }
        if (!ok) {
            std::printf("\n");  // one line out for each line in
            failed = true;
        }
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}

}  // namespace kvtool
