// kvrtk demo: builds a sample job end to end from the data shipped with the
// program, saves it, opens it again and prints what it holds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"
#include "kvrtk/stakeout.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/demo_steps.h"
#include "tools/kvrtk/field_text.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

constexpr double kDeg = M_PI / 180.0;

// The demo data: KVRTK_DEMO_DATA when set, else found from the program's own
// folder: "demo/" beside it (the build tree, or a copied program folder), then
// "../share/kvrtk/demo/" (an installation).
std::string demoFolder() {
    if (const char* env = std::getenv("KVRTK_DEMO_DATA"); env && *env) return env;
    std::vector<CString> candidates{kvGetProgramFolder() + L"demo"};
    const CString exe = kvGetExecutablePath();
    if (!exe.IsEmpty()) {
        const CString exeFolder = kvFolderOf(exe);
        candidates.push_back(exeFolder + L"/demo");
        candidates.push_back(kvFolderOf(exeFolder) + L"/share/kvrtk/demo");
    }
    for (const CString& folder : candidates)
        if (GetFileAttributesW(folder + L"/site.txt") != INVALID_FILE_ATTRIBUTES) return kvNativePath(folder);
    return kvNativePath(candidates.back());
}

bool readSystem(const std::string& file, CDatumNew& system, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::map<std::string, std::string> kv;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // Every value is a strict number: a missing or mistyped one names its key
    // rather than becoming 0.
    static const char* const kNumberKeys[] = {
            "projection-type", "latitude-of-origin-deg", "central-meridian-deg", "scale", "false-easting",
            "false-northing", "a", "inverse-flattening", "projection-height", "dx", "dy", "dz", "rx", "ry", "rz",
            "scale-ppm"};
    std::map<std::string, double> number;
    for (const char* key : kNumberKeys) {
        if (!ParseNumber(kv[key], number[key])) {
            error = file + ": " + key + ": not a number";
            return false;
        }
    }
    auto num = [&](const char* key) { return number[key]; };
    const double type = num("projection-type");
    CDatumBase* proj =
            type == std::floor(type) && std::fabs(type) < 1e6 ? CDatumBase::pCreate(static_cast<int>(type)) : nullptr;
    if (!proj) {
        error = file + ": unknown projection type";
        return false;
    }
    proj->dOLat = num("latitude-of-origin-deg") * kDeg;
    proj->dOLon = num("central-meridian-deg") * kDeg;
    proj->dScale = num("scale");
    proj->dE0 = num("false-easting");
    proj->dN0 = num("false-northing");
    system.vSetDatumBase(proj);
    system.strName = CString::FromUtf8(kv["name"]);
    system.strElipName = CString::FromUtf8(kv["ellipsoid"]);
    system.dA = num("a");
    system.dF = num("inverse-flattening");
    system.dMapHigh = num("projection-height");
    system.vSetSevenPar(2, num("dx"), num("dy"), num("dz"), num("rx"), num("ry"), num("rz"), num("scale-ppm"));
    return true;
}

struct Base {
    CRefPt ref;
};

void printPoint(const char* label, CPointArray& p) {
    XYH g = p.m_GPSPoint.XYHGet();
    BLH w = p.m_GPSPoint.BLH84Get();
    std::printf("  %-6s %-6s x %.4f  y %.4f  h %.4f   (%.9f, %.9f, %.3f)\n", label,
                p.m_strName.ToUtf8().c_str(), g.x, g.y, g.h, w.B / kDeg, w.L / kDeg, w.H);
}

}  // namespace

int RunDemo(const Args& args) {
    if (args.size() > 1) return Usage(CommandNamed("demo"));
    std::string dir;
    if (args.empty()) {
        const CString folder = kvCreateTempFolder(L"kvrtk-demo-");
        if (folder.IsEmpty()) return Fail("cannot create a temporary folder");
        dir = kvNativePath(folder);
    } else {
        dir = args[0];
        CreateDirectoryW(CString::FromUtf8(dir));  // an existing folder is used as it is
    }
    const std::string data = demoFolder();
    const std::string job = dir + "/kowloon.rpb";
    std::string error;

    CDatumNew system;
    if (!readSystem(data + "/system.txt", system, error)) return Fail(error);
    {
        auto doc = CreateJob(job, system, error);
        if (!doc) return Fail(error);
        doc->m_strDescription = L"Kowloon site survey (demo)";
        doc->m_strOperator = L"Demo surveyor";
        doc->m_strNotes = L"Built by kvrtk demo from the shipped sample data";

        std::ifstream in(data + "/site.txt");
        if (!in) return Fail("cannot read " + data + "/site.txt");
        std::map<std::string, std::unique_ptr<CRefPt>> bases;
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            std::istringstream f(line);
            std::string kind;
            f >> kind;
            bool ok = true;
            if (kind == "BASE") {
                std::string id;
                double lat, lon, h, ant;
                ok = static_cast<bool>(f >> id >> lat >> lon >> h >> ant);
                if (ok) {
                    auto ref = std::make_unique<CRefPt>();
                    XYZ ecef;
                    CConvert wgs84;  // WGS-84 unless told otherwise
                    wgs84.BLHtoXYZ(lat * kDeg, lon * kDeg, h, &ecef.X, &ecef.Y, &ecef.Z, false);
                    *ref = ecef;
                    ref->m_strBaseID = CString::FromUtf8(id);
                    ref->m_AntType.vSetHeight(static_cast<float>(ant));
                    bases[id] = std::move(ref);
                }
            } else if (kind == "POINT") {
                std::string base, name, code;
                double lat, lon, h, sx, sy, sh, pdop, mask;
                unsigned week, ms, sats;
                int sol;
                ok = static_cast<bool>(f >> base >> name >> code >> lat >> lon >> h >> sx >> sy >> sh >> week >> ms >>
                                       pdop >> sats >> mask >> sol) &&
                     bases.count(base);
                if (ok) {
                    CGPSPoint pos;
                    pos.BLH84Set(BLH(lat * kDeg, lon * kDeg, h));
                    pos.vSetError(sx, sy, sh);
                    pos.vSetTime(static_cast<WORD>(week), ms);
                    pos.vSetPDOP(static_cast<float>(pdop));
                    pos.vSetSatElev(static_cast<BYTE>(sats), static_cast<float>(mask));
                    pos.vSetPosType(sol);
                    pos.vSetDiffDelay(1.0f);
                    CPointArray p(pos, CPointArray::kTopo, CString::FromUtf8(name), CString::FromUtf8(code));
                    ok = doc->m_pGPSPoints->bAddOnePt(p, bases[base].get(), FALSE);
                    doc->m_strLastPtName = p.m_strName;
                }
            } else if (kind == "STAKE") {
                std::string name, code;
                double x, y, h;
                ok = static_cast<bool>(f >> name >> code >> x >> y >> h);
                if (ok) {
                    CGPSPoint pos;
                    pos.XYHSet(XYH(x, y, h));
                    CPointArray p(pos, CPointArray::kNormalKeyed, CString::FromUtf8(name), CString::FromUtf8(code));
                    doc->m_pStakePoints->bAddOneStakePt(&p);
                    ok = doc->m_pStakePoints->pGetStakePt(p.m_strName) != nullptr;
                }
            } else if (kind == "LINE2" || kind == "LINEA") {
                std::string name, code;
                double x, y, h, a, b, c, start, interval;
                ok = static_cast<bool>(f >> name >> code >> x >> y >> h >> a >> b >> c >> start >> interval);
                if (ok) {
                    CLineArray l;
                    l.m_strName = CString::FromUtf8(name);
                    l.m_strCode = CString::FromUtf8(code);
                    l.m_StartPt.m_GPSPoint.XYHSet(XYH(x, y, h));
                    l.m_StartPt.m_strName = l.m_strName + L"-S";
                    l.m_dStartStation = start;
                    l.m_dInterval = interval;
                    if (kind == "LINE2") {
                        l.vSetLineType(CLineArray::kTwoPoint);
                        l.pGetEndPt()->m_GPSPoint.XYHSet(XYH(a, b, c));
                        l.pGetEndPt()->m_strName = l.m_strName + L"-E";
                    } else {
                        l.vSetLineType(CLineArray::kAngleLength);
                        l.pGetAngLenPar()->dAzimuth = a * kDeg;
                        l.pGetAngLenPar()->dLength = b;
                        l.pGetAngLenPar()->dElevation = c * kDeg;
                    }
                    ok = doc->m_pLines->bAddOneLine(&l) != 0;
                }
            } else if (kind == "PAIR") {
                std::string name;
                double dx, dy, dh;
                ok = static_cast<bool>(f >> name >> dx >> dy >> dh);
                CPointArray measured;
                ok = ok && doc->m_pGPSPoints->bGetPoint(CString::FromUtf8(name), measured);
                if (ok) {
                    XYH g = measured.m_GPSPoint.XYHGet();
                    CGPSPoint known;
                    known.XYHSet(XYH(g.x + dx, g.y + dy, g.h + dh));
                    CPointArray grid(known, CPointArray::kControlKeyed, measured.m_strName + L"K", CString(L"CTRL"));
                    CPointPair pair(measured, grid, 3);
                    ok = doc->m_pPointCheck->bAddOnePointPair(pair, doc->m_pPointCheck->nGetPairCount()) != 0;
                }
            }
            if (!ok) return Fail(data + "/site.txt: line " + std::to_string(lineNo) + " cannot be used");
        }
        if (!SaveJob(*doc, error)) return Fail(error);
    }
    CJobDatabase::DataBase_Close();

    // Open the saved job again and show what came back.
    auto doc = OpenJob(job, error);
    if (!doc) return Fail(error);
    std::printf("KvRtk demo job: %s\n", job.c_str());
    std::printf("  description        %s\n", doc->m_strDescription.ToUtf8().c_str());
    std::printf("  coordinate system  %s, %s, ellipsoid %s, 7-parameter transformation\n",
                doc->m_pCurDatumNew->strName.ToUtf8().c_str(),
                CString(CDatumBase::strGetTypeName(doc->m_pCurDatumNew->DatumType)).ToUtf8().c_str(),
                doc->m_pCurDatumNew->strElipName.ToUtf8().c_str());
    std::printf("  archive %d, database %.2f\n", doc->m_nArchiveVersion, doc->m_dDbVersion);
    std::printf("  base set-ups %d, points %d, stake points %d, lines %d, calibration pairs %d\n",
                static_cast<int>(doc->m_pGPSPoints->GetGroupCount()) - 1, doc->m_pGPSPoints->GetSize(FALSE),
                doc->m_pStakePoints->GetSize(), static_cast<int>(doc->m_pLines->GetSize()),
                doc->m_pPointCheck->nGetPairCount());
    std::printf("A point in its coordinate forms (grid x north, y east; WGS 84 latitude, longitude):\n");
    CPointArray* first = doc->m_pGPSPoints->pGetPoint(CString(L"PT1"), CString());
    CPointArray* last = doc->m_pGPSPoints->pGetPoint(doc->m_strLastPtName, CString());
    if (first) printPoint("first", *first);
    if (last) printPoint("last", *last);
    if (first) {
        XYZ e = first->m_GPSPoint.XYZ84Get();
        BLH l = first->m_GPSPoint.BLHGet();
        std::printf("  PT1 Earth-centred  X %.4f  Y %.4f  Z %.4f\n", e.X, e.Y, e.Z);
        std::printf("  PT1 local geodetic %.9f, %.9f, %.4f (Hong Kong 1980)\n", l.B / kDeg, l.L / kDeg, l.H);
    }
    double azimuth = 0, distance = 0, dh = 0;
    if (doc->m_pGPSPoints->bCogoInvCom(L"PT1", doc->m_strLastPtName, &azimuth, &distance, &dh, nullptr, nullptr,
                                       nullptr)) {
        std::printf("Inverse PT1 -> %s: azimuth %s (d.mmss), horizontal distance %.4f m, height difference %.4f m\n",
                    doc->m_strLastPtName.ToUtf8().c_str(), strAngleToDMS(azimuth).ToUtf8().c_str(), distance, dh);
    }
    if (first) {
        XYH g = first->m_GPSPoint.XYHGet();
        double lineDistance = 0, st = 0, offset = 0, d = 0;
        XYH foot;
        int index = doc->m_pLines->nDistance(g, lineDistance, foot);
        if (CLineArray* line = index >= 0 ? doc->m_pLines->GetAt(index) : nullptr) {
            std::printf("Nearest line to PT1: %s, %.4f m away", line->m_strName.ToUtf8().c_str(), lineDistance);
            if (line->FS(g.x, g.y, g.h, &st, &offset, &d))
                std::printf(" (station %s, offset %.4f m)", strStationText(st).ToUtf8().c_str(), offset);
            std::printf("\n");
        }
    }
    if (doc->m_pPointCheck->nGetPairCount() > 0) {
        double horizontal = 0, vertical = 0;
        if (doc->m_pPointCheck->bCalErrorNew(0, horizontal, vertical))
            std::printf("Calibration pair 1: horizontal residual %.4f m, vertical %.4f m (before fitting)\n",
                        horizontal, vertical);
    }
    std::printf("Next point name: %s\n", doc->strGetNextPtName().ToUtf8().c_str());

    // What the other subsystems make of the job.
    DemoContext context{*doc, job, dir, data, {}};
    for (const DemoStep& step : DemoSteps()) {
        if (!step.run(context, error)) return Fail(std::string(step.name) + ": " + error);
    }
    if (!context.summary.empty()) {
        std::printf("Made from the job:\n");
        for (const auto& line : context.summary) std::printf("  %s\n", line.c_str());
    }
    return 0;
}

}  // namespace kvtool
