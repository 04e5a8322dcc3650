// A small job for the point-list tests: a fresh folder, a job database, a
// transverse Mercator grid on WGS-84 (central meridian 117° E, false easting
// 500 km, scale 1, no datum shift) so that a point on the equator at 117° E
// is exactly at north 0, east 500 000 in the grid, and the process-wide
// state (language, time zone, installed system) put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "job/job_fixture.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/job_database.h"

namespace exchtest {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

inline CDatumNew Gauss117() {
    CDatumNew s;
    CDatumBase* tm = CDatumBase::pCreate(29);
    tm->dOLon = 117 * kDeg;
    tm->dScale = 1.0;
    tm->dE0 = 500000;
    s.vSetDatumBase(tm);
    s.strName = L"Gauss 117E";
    return s;
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_lang = nGetLang();
        m_zone = vSetTimeZone(8.0f);
        m_system = GetCurSystem();
        m_new = pGetNewDatum();
        m_shift = GetShiftPar();
        m_doc = jobtest::NewJob(m_dir.file(L"job.rpb"), Gauss117());
        ASSERT_TRUE(m_doc);
        m_points = m_doc->m_pGPSPoints;
        m_antenna = g_Antenna;
        g_Antenna.vInit();
        g_Antenna.strType = L"RTK-A1";
        g_Antenna.fHeight = 1.8f;
    }
    void TearDown() override {
        EXPECT_EQ(CJobDatabase::m_bTransaction, 1);
        m_doc.reset();
        CJobDatabase::DataBase_Close();
        g_Antenna = m_antenna;
        nSetLang(m_lang);
        vSetTimeZone(m_zone);
        SetSystem(m_system);
        pSetNewDatum(m_new);
        SetShiftPar(m_shift);
    }

    // Writes `bytes` to a file of the test folder and returns its path.
    CString Input(const std::string& bytes, const wchar_t* name = L"in.txt") {
        kvtest::WriteFileBytes(m_dir.native(CString(name).ToUtf8()), bytes);
        return m_dir.file(name);
    }
    std::string Output(const wchar_t* name) const { return kvtest::ReadFileBytes(m_dir.native(CString(name).ToUtf8())); }
    bool Exists(const wchar_t* name) const { return kvFileExists(m_dir.file(name)); }

    static int Count(const char* sql) { return g_JobDb.queryScalar(sql); }
    static int PointRows() { return Count("select count(1) from Table_GpsPtArray_Point_Array"); }

    // Name, code and stored triple of every record, in library order.
    std::vector<std::string> Content() const {
        std::vector<std::string> out;
        for (INT_PTR g = 0; g < m_points->GetGroupCount(); ++g) {
            const CGPSPointArray* group = m_points->GetGroup(g);
            for (INT_PTR i = 0; i < group->GetSize(); ++i) {
                const CPointArray* p = group->GetAt(i);
                double x, y, h;
                p->m_GPSPoint.Get_X_Y_H(&x, &y, &h);
                char xyz[100];
                std::snprintf(xyz, sizeof xyz, "|%.9g|%.9g|%.9g|%d", x, y, h, p->m_GPSPoint.uGetCoordType());
                out.push_back(std::to_string(g) + "|" + p->m_strName.ToUtf8() + "|" + p->m_strCode.ToUtf8() + xyz);
            }
        }
        return out;
    }

    // Adds a point to group 0 (or to the group of `station`).
    CPointArray& Add(const CPointArray& point, CRefPt* station = nullptr) {
        EXPECT_TRUE(m_points->bAddOnePt(point, station, TRUE));
        const CGPSPointArray* g = m_points->GetGroup(m_points->GetGroupCount() - 1);
        if (!station) g = m_points->GetGroup(0);
        return *g->GetAt(g->GetSize() - 1);
    }
    static CPointArray Grid(const wchar_t* name, const wchar_t* code, double x, double y, double h,
                            BYTE type = CPointArray::kNormalKeyed) {
        CGPSPoint pos;
        pos.XYHSet(XYH(x, y, h));
        return CPointArray(pos, type, name, code);
    }
    static CPointArray Wgs84(const wchar_t* name, const wchar_t* code, double latDeg, double lonDeg, double h,
                             BYTE type = CPointArray::kTopo) {
        CGPSPoint pos;
        pos.BLH84Set(BLH(latDeg * kDeg, lonDeg * kDeg, h));
        return CPointArray(pos, type, name, code);
    }

    kvtest::TempDir m_dir;
    std::unique_ptr<CRTKDoc> m_doc;
    CGPSPoints* m_points = nullptr;

private:
    int m_lang = 1;
    float m_zone = 8;
    SYSTEM_PARAMETERS m_system;
    CDatumNew* m_new = nullptr;
    XYH m_shift;
    CAntType m_antenna;
};

}  // namespace exchtest
