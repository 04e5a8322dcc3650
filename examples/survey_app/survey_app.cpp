// survey_app: what a field application does with the job library. It creates
// a job in a WGS 84 / UTM system, imports a comma-separated list of grid
// points ("name,code,x,y,h", x grid north, y grid east), saves the job, opens
// it again, prints every point with its WGS 84 position, exports the job as
// KML and draws its map to a PNG picture. Last it prints the folder the point
// symbols were drawn from.
//
//   survey_app FOLDER POINTS.txt
//
// Writes FOLDER/site.rpb (with its database), FOLDER/site.kml and
// FOLDER/site_map.png.
//
// Exit status 0 on success, 1 when a step fails (one line on stderr), 2 on
// bad usage.
#include <cmath>
#include <cstdio>
#include <string>

#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/job.h"
#include "kvrtk/model.h"
#include "kvrtk/platform/mfc/dc.h"
#include "kvrtk/version.h"
#include "kvrtk/views/map_graph.h"

namespace {

constexpr double kDeg = M_PI / 180.0;
// Line format 1 of the point-list reader: name,code,x,y,h.
constexpr int kCommaNameCodeXYH = 1;
static_assert(kCommaNameCodeXYH <= kvexchange::kLastImportFormat);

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

        // Import the list with the library's own point-list reader: the whole
        // file in one transaction, nothing kept when a point is refused.
        const int before = doc.m_pGPSPoints->GetSize(FALSE);
        if (!doc.m_pGPSPoints->bGetPtFromFile(CString::FromUtf8(argv[2]), kCommaNameCodeXYH, FALSE))
            return fail(std::string("cannot import the points of ") + argv[2]);
        const int imported = doc.m_pGPSPoints->GetSize(FALSE) - before;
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

    // Export the job as KML (WGS 84 placemarks) for office GIS software.
    const std::string kml = std::string(argv[1]) + "/site.kml";
    if (!doc.bExportKmlFile(CString::FromUtf8(kml))) return fail("cannot write " + kml);
    std::printf("kml: %s\n", kml.c_str());

    // Draw the map of the whole job, names on, into a picture.
    const std::string png = std::string(argv[1]) + "/site_map.png";
    doc.m_pGPSPoints->vSetShowPtName(TRUE);
    CMapGraph map;
    map.m_pDoc = &doc;
    if (!map.Create(nullptr, CRect(0, 0, 800, 600)) || !map.SaveAsPng(png)) return fail("cannot write " + png);
    std::printf("map: %s\n", png.c_str());
    std::printf("symbols: %s\n", kvGetResourceFolder().c_str());
    return 0;
}
