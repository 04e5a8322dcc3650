// A small job for the whole-job document tests: points in two station
// groups on both hemispheres, names that need escaping, two lines and a
// background drawing with one shape of each kind. Grid points carry round
// coordinates so that the drawings can be checked by value.
#pragma once
#include <memory>
#include <string>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/geometry.h"
#include "kvrtk/options.h"
#include "kvrtk/exchange_documents.h"

namespace doctest {

// Names the exports must carry through unchanged.
inline const wchar_t* const kAwkwardNames[] = {L"<b>&\"'", L"</name><script>x</script>", L"测站\u00e9^1"};

// `few`: only G1 and M1, one point per group, for tests that read a file
// many times.
inline void AddPoints(CRTKDoc& doc, bool few = false) {
    CGPSPoints& pts = *doc.m_pGPSPoints;
    pts.bAddOnePt(jobtest::GridPoint(L"G1", 3500100.0, 500200.0, 12.5, L"KERB"), nullptr, TRUE);
    CRefPt north = jobtest::Station(L"BASE-N", 31.5, 121.25, 10.0);
    pts.bAddOnePt(jobtest::MeasuredPoint(L"M1", 31.5, 121.25, 10.0), &north, TRUE);
    if (few) return;
    pts.bAddOnePt(jobtest::GridPoint(kAwkwardNames[0], 3500110.0, 500210.0, 13.0), nullptr, TRUE);
    pts.bAddOnePt(jobtest::MeasuredPoint(kAwkwardNames[1], 31.5001, 121.2501, 11.0), &north, TRUE);
    CRefPt south = jobtest::Station(L"BASE-S", -33.9, -70.6, 500.0);
    pts.bAddOnePt(jobtest::MeasuredPoint(kAwkwardNames[2], -33.9, -70.6, 520.25), &south, TRUE);
}

inline void AddLines(CRTKDoc& doc) {
    CLineArray two;
    two.m_strName = L"L-1";
    two.vSetLineType(CLineArray::kTwoPoint);
    two.m_StartPt.m_GPSPoint.XYHSet(XYH(3500000.0, 500000.0, 5.0));
    two.pGetEndPt()->m_GPSPoint.XYHSet(XYH(3500100.0, 500050.0, 6.0));
    doc.m_pLines->bAddOneLine(&two);
    CLineArray angle;
    angle.m_strName = L"L-2";
    angle.vSetLineType(CLineArray::kAngleLength);
    angle.m_StartPt.m_GPSPoint.XYHSet(XYH(3500000.0, 500000.0, 0.0));
    angle.pGetAngLenPar()->dAzimuth = 3.14159265358979323846 / 2;  // due east
    angle.pGetAngLenPar()->dLength = 40.0;
    doc.m_pLines->bAddOneLine(&angle);
}

inline void AddDrawing(CRTKDoc& doc) {
    CDraws& d = *doc.m_pDraws;
    d.bAddOneDraw(new CDrawPoint(L"Tree", {3500020.0, 500030.0, 1.0}));
    d.bAddOneDraw(new CDrawText(L"Gate", {3500040.0, 500060.0, 0.0}));
    auto* fence = new CShpPoint(RGB(0, 0, 255));
    fence->vAddPt({3500000.0, 500000.0, 0.0});
    fence->vAddPt({3500000.0, 500010.0, 0.0});
    fence->vAddPt({3500010.0, 500010.0, 0.0});
    fence->m_bClosed = TRUE;
    d.bAddOneDraw(fence);
    auto* imported = new CDxfDrawing;
    imported->m_lines.push_back({L"ROAD", 0, {3500050.0, 500000.0, 0.0}, {3500050.0, 500100.0, 0.0}});
    stDxfText label;
    label.pt = {3500055.0, 500005.0, 0.0};
    label.dHeight = 2.0;
    label.strText = L"Main road";
    imported->m_texts.push_back(label);
    d.bAddOneDraw(imported);
}

// A job with every kind of content, in a database under `dir`.
inline std::unique_ptr<CRTKDoc> FullJob(const kvtest::TempDir& dir, const wchar_t* name = L"site.rpb",
                                        bool fewPoints = false) {
    std::unique_ptr<CRTKDoc> doc = jobtest::NewJob(dir.file(name));
    if (!doc) return nullptr;
    doc->SetTitle(L"site");
    AddPoints(*doc, fewPoints);
    AddLines(*doc);
    AddDrawing(*doc);
    return doc;
}

// FullJob with every section of a project file away from its defaults:
// job texts, survey options, receiver records, antenna, calibration pairs.
inline std::unique_ptr<CRTKDoc> FilledJob(const kvtest::TempDir& dir, const wchar_t* name = L"site.rpb",
                                          bool fewPoints = false) {
    std::unique_ptr<CRTKDoc> doc = FullJob(dir, name, fewPoints);
    if (!doc) return nullptr;
    doc->m_strDescription = L"Boundary survey, lot 7";
    doc->m_strOperator = L"王工";
    doc->m_strNotes = L"Fence at the north corner";
    doc->m_pTopoOption->m_nAutoStep = 3;
    doc->m_pTopoOption->m_dHPrecision = 0.025;
    doc->m_pObsCtrlOption->m_nObsCount = 9;
    doc->m_pRapidOption->m_dVPrecision = 0.075;
    doc->m_pContOption->m_dHTolerance = 2.5;
    doc->m_pRoverConfig->nBaudRate = 38400;
    doc->m_pRoverConfig->nRadioChannel = 5;
    doc->m_pBaseConfig->strBaseID = L"0042";
    doc->m_pBaseConfig->dHeight = 33.25;
    doc->m_Datum.strName = L"Site classic";
    CPointArray gps = jobtest::MeasuredPoint(L"C1", 31.5, 121.25, 10.0);
    CPointArray grid = jobtest::GridPoint(L"K1", 3486000.0, 620000.0, 4.0);
    CPointPair pair(gps, grid, CPointPair::kUseBoth);
    doc->m_pPointCheck->bAddOnePointPair(pair, 0);
    CPointArray gps2 = jobtest::MeasuredPoint(L"C2", 31.51, 121.26, 11.0);
    CPointArray grid2 = jobtest::GridPoint(L"K2", 3487100.0, 621000.0, 5.0);
    CPointPair pair2(gps2, grid2, CPointPair::kUseBoth);
    doc->m_pPointCheck->bAddOnePointPair(pair2, 1);
    return doc;
}

// Runs /usr/bin/python3 on a script written into `dir`; its standard output.
inline std::string RunPython(const kvtest::TempDir& dir, const std::string& script, const std::string& args,
                             int* status = nullptr) {
    const std::string path = dir.native("oracle.py");
    kvtest::WriteFileBytes(path, script);
    return kvtest::RunCommand("/usr/bin/python3 '" + path + "' " + args + " 2>&1", status);
}

}  // namespace doctest
