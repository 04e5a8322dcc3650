// Jobs for the document tests: a fresh folder, a job database beside the
// archive, and a small but complete job to save and open again.
#pragma once
#include <cmath>
#include <memory>
#include <string>

#include "common/temp_dir.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "kvrtk/stakeout.h"

namespace jobtest {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A UTM zone 50 north system on WGS 84 with a small 7-parameter shift.
inline CDatumNew Utm50() {
    CDatumNew s;
    CDatumBase* utm = CDatumBase::pCreate(28);
    utm->Hemisphere = 'N';
    utm->Utm_Override = 1;
    utm->Utm_Zone = 50;
    utm->dOLon = 117 * kDeg;
    utm->dScale = 0.9996;
    utm->dE0 = 500000;
    s.vSetDatumBase(utm);
    s.strName = L"Site UTM 50N";
    s.vSetSevenPar(2, 1.5, -2.25, 0.75, 0.1, -0.2, 0.3, 1.25);
    return s;
}

// A new job at `path` with its tables and the given system, as the
// application makes one: database first, then the document.
inline std::unique_ptr<CRTKDoc> NewJob(const CString& path, const CDatumNew& system = Utm50()) {
    auto doc = std::make_unique<CRTKDoc>();
    if (!doc->DataBase_Open(path) || !CJobDatabase::DataBase_Creat_Tables()) return nullptr;
    doc->SetPathName(path);
    doc->vInitialDoc();
    doc->vSetCurNewDatum(system);
    if (!doc->DataBase_Record_CurNewDatum() || !doc->DataBase_Record_CurDatum()) return nullptr;
    return doc;
}

inline CPointArray GridPoint(const wchar_t* name, double x, double y, double h, const wchar_t* code = L"") {
    CGPSPoint pos;
    pos.XYHSet(XYH(x, y, h));
    return CPointArray(pos, CPointArray::kNormalKeyed, name, code);
}

// A measured point with every quality value.
inline CPointArray MeasuredPoint(const wchar_t* name, double latDeg, double lonDeg, double h) {
    CGPSPoint pos;
    pos.BLH84Set(BLH(latDeg * kDeg, lonDeg * kDeg, h));
    pos.vSetError(0.011, 0.012, 0.021);
    pos.vSetTime(2447, 123456789);
    pos.vSetPDOP(1.7f);
    pos.vSetSatElev(21, 10.0f);
    pos.vSetPosType(4);
    pos.vSetDiffDelay(1.5f);
    return CPointArray(pos, CPointArray::kTopo, name, L"TOPO");
}

inline CRefPt Station(const wchar_t* id, double latDeg, double lonDeg, double h) {
    CRefPt ref;
    CConvert wgs84;
    XYZ ecef;
    wgs84.BLHtoXYZ(latDeg * kDeg, lonDeg * kDeg, h, &ecef.X, &ecef.Y, &ecef.Z, false);
    ref = ecef;
    ref.m_strBaseID = id;
    return ref;
}

// Runs `count` point additions in one transaction, as bulk loads do.
inline bool AddPointsInBulk(CRTKDoc& doc, int count) {
    CJobDatabase::m_bTransaction = 0;
    CJobDatabase::DataBase_BeginTransaction();
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        CPointArray p = GridPoint(CString(L"B").GetString(), 3000000.0 + i * 0.5, 500000.0 + (i % 997), 10.0);
        p.m_strName.Format(L"B%d", i);
        ok = doc.m_pGPSPoints->bAddOnePt(p, nullptr, TRUE) != FALSE;
    }
    ok = CJobDatabase::DataBase_CommitTransaction() && ok;
    CJobDatabase::m_bTransaction = 1;
    return ok;
}

}  // namespace jobtest
