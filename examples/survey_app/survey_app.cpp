// survey_app: what a field application does with the job library. It creates
// a job in a WGS 84 / UTM system, imports a comma-separated list of grid
// points, saves the job, opens it again and prints every point with its
// WGS 84 position.
//
//   survey_app FOLDER POINTS.txt
//
// Exit status 0 on success, 1 when a step fails (one line on stderr), 2 on
// bad usage.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/version.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

int fail(const std::string& message) {
    std::fprintf(stderr, "survey_app: %s\n", message.c_str());
    return 1;
}

// WGS 84 / UTM zone 50N, the zone of the sample points.
CDatumNew utm50North() {
    CDatumNew system;
    CDatumBase* utm = CDatumBase::pCreate(28);
    utm->Hemisphere = 'N';
    utm->Utm_Override = 1;
    utm->Utm_Zone = 50;
    utm->dOLon = 117.0 * kDeg;
    utm->dScale = 0.9996;
    utm->dE0 = 500000.0;
    utm->dN0 = 0.0;
    system.vSetDatumBase(utm);
    system.strName = L"WGS 84 / UTM zone 50N";
    return system;
}

// One "name,x,y,h[,code]" line; false for a line that is not one.
bool parsePoint(const std::string& line, CPointArray& point) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    if (fields.size() < 4 || fields.size() > 5 || fields[0].empty()) return false;
    double v[3];
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        v[i] = std::strtod(fields[i + 1].c_str(), &end);
        if (end == fields[i + 1].c_str() || *end != '\0' || !std::isfinite(v[i])) return false;
    }
    CGPSPoint position;
    position.XYHSet(XYH(v[0], v[1], v[2]));
    point = CPointArray(position, CPointArray::kNormalKeyed, CString::FromUtf8(fields[0]),
                        CString::FromUtf8(fields.size() == 5 ? fields[4] : std::string()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: survey_app FOLDER POINTS.txt\n");
        return 2;
    }
    const std::string job = std::string(argv[1]) + "/site.rpb";
    std::printf("KvRtk %s\n", KVRTK_VERSION_STRING);

    // Create the job: its database beside the archive, the coordinate system
    // in both, then the first save.
    {
        CRTKDoc doc;
        if (!doc.DataBase_Open(CString::FromUtf8(job)) || !CJobDatabase::DataBase_Creat_Tables())
            return fail("cannot create the job database of " + job);
        doc.SetPathName(CString::FromUtf8(job));
        doc.vInitialDoc();
        doc.vSetCurNewDatum(utm50North());
        if (!doc.DataBase_Record_CurNewDatum() || !doc.DataBase_Record_CurDatum())
            return fail("cannot store the coordinate system");

        // Import the list.
        std::ifstream in(argv[2]);
        if (!in) return fail(std::string("cannot read ") + argv[2]);
        std::string line;
        int lineNo = 0, imported = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            CPointArray point;
            if (!parsePoint(line, point))
                return fail(std::string(argv[2]) + ":" + std::to_string(lineNo) + ": expected name,x,y,h[,code]");
            if (!doc.m_pGPSPoints->bAddOnePt(point, nullptr, FALSE))
                return fail("the job refused point " + point.m_strName.ToUtf8());
            ++imported;
        }
        if (!doc.vSaveDocument()) return fail("cannot save " + job);
        std::printf("imported %d points into %s\n", imported, job.c_str());
        CJobDatabase::DataBase_Close();
    }

    // Open it again and convert every point to WGS 84.
    CRTKDoc doc;
    if (!doc.OnOpenDocument(CString::FromUtf8(job))) return fail("cannot open " + job);
    std::printf("system: %s\n", doc.m_pCurDatumNew ? doc.m_pCurDatumNew->strName.ToUtf8().c_str() : "(none)");
    for (int i = 0; i < doc.m_pGPSPoints->GetSize(FALSE); ++i) {
        const CPointArray* p = doc.m_pGPSPoints->pGetPoint(i);
        if (!p) continue;
        const BLH b = p->m_GPSPoint.BLH84Get();
        std::printf("%s\t%.9f\t%.9f\t%.3f\n", p->m_strName.ToUtf8().c_str(), b.B / kDeg, b.L / kDeg, b.H);
    }
    return 0;
}
