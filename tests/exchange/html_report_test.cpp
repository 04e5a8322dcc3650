// The field-book report as a browser shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "exchange/document_job_fixture.h"
#include "kvrtk/report.h"

namespace {

const std::string kOracles = std::string(KVRTK_TEST_DATA) + "/../exchange/oracles/";

// Chromium's own rendering of a local page: the DOM it built, or a screenshot.
std::string Chromium(const kvtest::TempDir& dir, const std::string& what, const std::string& page) {
    const std::string profile = dir.native("chromium-profile");
    return kvtest::RunCommand("timeout 120 chromium --headless --no-sandbox --disable-gpu "
                              "--disable-background-networking --disable-component-update --disable-sync "
                              "--no-first-run --user-data-dir='" +
                              profile + "' " + what + " 'file://" + page + "' 2>/dev/null");
}

std::string Text(const std::string& html) {
    return kvtest::RunCommand("/usr/bin/python3 '" + kOracles + "html_text.py' '" + html + "' 2>&1");
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(HtmlReport, ChromiumShowsEveryLabelPointAndValue) {
    kvtest::TempDir dir;
    auto doc = doctest::FilledJob(dir);
    ASSERT_TRUE(doc);
    const std::string page = dir.native("site.html");
    ASSERT_TRUE(doc->bExport_Html(CString::FromUtf8(page)));
    kvtest::WriteFileBytes(dir.native("dom.html"), Chromium(dir, "--dump-dom", page));
    const std::string text = Text(dir.native("dom.html"));
    SCOPED_TRACE(text);
    for (const char* label :
         {"site外业手簿报告", "作业信息", "作业名：", "创建时间：", "时区：", "坐标系统名称：", "应用软件：",
          "坐标系统信息", "使用大地水准模型：", "椭球长半轴：", "椭球扁率：", "投影：", "假北：", "假东：",
          "纬度原点：", "中央子午线：", "投影面平均纬度：", "使用水平平差：", "北原点(米)：", "东原点(米)：",
          "北平移量(米)：", "东平移量(米)：", "旋转(弧度)：", "比例因子：", "使用垂直平差：", "北斜坡：", "东斜坡：",
          "平差常数：", "基准转换类型：", "X轴平移量：", "Y轴平移量：", "Z轴平移量：", "X轴旋转量：", "Y轴旋转量：",
          "Z轴旋转量：", "使用大地水准面模型：", "GNSS 坐标", "基线", "流动站:", "参考站:", "WGS-84坐标：", "纬度：",
          "经度：", "高程：", "地方坐标：", "北坐标X：", "东坐标Y：", "高程H：", "天线类型：", "天线高：",
          "卫星数量：", "精度：", "东标准差：0.012 m", "北标准差：0.011 m", "高程标准差：0.021 m",
          "平面精度：0.016 m", "高程精度：0.021 m", "与基准站距离：", "DOPs：", "PDOP：1.70000000 m", "属性：",
          "采集时间：", "UTC+08:00", "TOPO"})
        EXPECT_TRUE(HasLine(text, label)) << label;
    EXPECT_EQ(text.find("<script>x</script>\nTAGS"), std::string::npos);
    EXPECT_EQ(text.find(" script"), std::string::npos) << "a point name never becomes an element";
    // Every surveyed point with its name, latitude, longitude and grid
    // values; keyed grid points have no block.
    for (INT_PTR g = 0; g < doc->m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = doc->m_pGPSPoints->GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* p = group->GetAt(i);
            const std::string name = p->m_strName.ToUtf8();
            const bool surveyed = p->uDataGetPtType() == CPointArray::kTopo;
            EXPECT_EQ(HasLine(text, name), surveyed) << name;
            if (!surveyed) continue;
            BLH blh;
            XYH xyh;
            ASSERT_TRUE(group->bBLH84Get(p, blh));
            ASSERT_TRUE(group->bXYHGet(p, xyh));
            for (const CString& value : {CHtmlReport::deg2dms(CHtmlReport::rad2deg(blh.B), 0),
                                         CHtmlReport::deg2dms(CHtmlReport::rad2deg(blh.L), 1)})
                EXPECT_TRUE(HasLine(text, value.ToUtf8())) << name << " " << value.ToUtf8();
            for (double v : {blh.H, xyh.x, xyh.y, xyh.h}) {
                CString value;
                value.Format(L"%.8f", v);
                EXPECT_TRUE(HasLine(text, value.ToUtf8())) << name << " " << value.ToUtf8();
            }
        }
    }
    EXPECT_TRUE(HasLine(text, "31°30'0.00000\"  N")) << "M1's latitude as an angle text";
    EXPECT_TRUE(HasLine(text, "70°36'0.00000\"  W"));
}

TEST(HtmlReport, ScreenshotIsNotBlank) {
    kvtest::TempDir dir;
    auto doc = doctest::FilledJob(dir);
    ASSERT_TRUE(doc);
    const std::string page = dir.native("site.html");
    ASSERT_TRUE(doc->bExport_Html(CString::FromUtf8(page)));
    const std::string png = dir.native("shot.png");
    Chromium(dir, "--window-size=800,600 --screenshot='" + png + "'", page);
    const std::string verdict =
        kvtest::RunCommand("/usr/bin/python3 '" + kOracles + "png_blank.py' '" + png + "' 2>&1");
    ASSERT_EQ(verdict.rfind("drawn ", 0), 0u) << verdict;
    EXPECT_GT(std::stoi(verdict.substr(6)), 2000) << "headings and tables cover part of the page";
}

TEST(HtmlReport, AngleTexts) {
    const struct {
        double degrees;
        int kind;
        const char* text;
    } cases[] = {
        {31.5, 0, "31°30'0.00000\"  N"},
        {-33.9, 0, "33°54'0.00000\"  S"},
        {121.25, 1, "121°15'0.00000\"  E"},
        {-70.6, 1, "70°36'0.00000\"  W"},
        {1.0 / 3600.0 * 0.3, 2, "0°00'0.30000\"  +"},
        {-0.25 / 3600.0, 2, "0°00'0.25000\"  -"},
        {29.999999999999, 0, "30°00'0.00000\"  N"},  // rounding carries, never 60 seconds
        {12.0 + 59.0 / 60 + 59.999996 / 3600, 1, "13°00'0.00000\"  E"},
        {0.0, 0, "0°00'0.00000\"  N"},
    };
    for (const auto& c : cases) EXPECT_EQ(CHtmlReport::deg2dms(c.degrees, c.kind).ToUtf8(), c.text) << c.degrees;
    EXPECT_NEAR(CHtmlReport::rad2deg(jobtest::kDeg * 45), 45.0, 1e-12);
    EXPECT_NEAR(CHtmlReport::deg2rad(180.0), 3.14159265358979323846, 1e-15);
}

TEST(HtmlReport, EmptyJobAndProtectedSystem) {
    kvtest::TempDir dir;
    auto doc = jobtest::NewJob(dir.file(L"empty.rpb"));
    ASSERT_TRUE(doc);
    doc->SetTitle(L"empty");
    ASSERT_EQ(pGetNewDatum(), doc->m_pCurDatumNew) << "the system the job converts with";
    doc->m_pCurDatumNew->Encrypt = 2;
    doc->m_pCurDatumNew->uSevenPar = 2;
    doc->m_pCurDatumNew->dDx = 12.5;
    ASSERT_TRUE(doc->bExport_Html(dir.file(L"empty.html")));
    const std::string html = kvtest::ReadFileBytes(dir.native("empty.html"));
    EXPECT_EQ(html.rfind("<html><title>empty外业手簿报告.html</title>\t\t<head>\t\t<center>\t\t<h1>empty外业手簿报告</h1>", 0),
              0u);
    EXPECT_NE(html.find("GNSS 坐标"), std::string::npos) << "the point header is there";
    EXPECT_EQ(html.find("基线"), std::string::npos) << "no point block";
    EXPECT_EQ(html.substr(html.size() - 44), "<hr noshade color=#BFBFBF><br></body></html>");
    EXPECT_NE(html.find("七参数"), std::string::npos);
    EXPECT_NE(html.find("<td>X轴平移量：</td><td><font face=arial>-1.00000000</font>"), std::string::npos);
    EXPECT_NE(html.find("<td>X轴旋转量：</td><td><font face=arial>-1</font>"), std::string::npos);
    EXPECT_EQ(html.find("12.5"), std::string::npos) << "protected values are not shown";
}

TEST(HtmlReport, BlocksNeedAnOpenReportAndUnwritableTargetsLeaveNothing) {
    kvtest::TempDir dir;
    CHtmlReport report;
    report.Work_InfoReport({});  // nothing open: nothing happens
    report.Point_InforReport({});
    EXPECT_FALSE(report.EndReport());
    EXPECT_FALSE(report.BeginReport(dir.file(L"missing/r.html").GetString(), L"t", L"d"));
    {
        CHtmlReport dropped;
        ASSERT_TRUE(dropped.BeginReport(dir.file(L"r.html").GetString(), L"t", L"d"));
        CHtmlReport copy = dropped;
        EXPECT_FALSE(copy.IsOpen()) << "a copy owns no file";
    }  // never ended
    EXPECT_EQ(kvtest::RunCommand("ls -A '" + dir.path() + "'"), "") << "no report and no temporary file";

    auto doc = doctest::FullJob(dir);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->bExport_Html(dir.file(L"missing/site.html")));
}

TEST(HtmlReport, ControlPointTable) {
    kvtest::TempDir dir;
    CHtmlReport report;
    ASSERT_TRUE(report.BeginReport(dir.file(L"ctrl.html").GetString(), L"calibration", L"2026年12月12日"));
    report.AddPoint_Ctrl_Header();
    CHtmlReport::CtrlRow row;
    row.strGridName = L"K<1>";
    row.dX = 3486000.125;
    row.dY = 620000.5;
    row.dH = 4.25;
    row.strGpsName = L"C1";
    row.dLon = 121.25;
    row.dLat = 31.5;
    row.dHorResidual = 0.0125;
    row.dVerResidual = std::nan("");
    row.strMethod = L"H&V";
    report.AddPoint_Ctrl(row);
    report.AddPoint_Ctrl_End();
    report.Add_Adjust_Rslt();
    ASSERT_TRUE(report.EndReport());
    const std::string html = kvtest::ReadFileBytes(dir.native("ctrl.html"));
    EXPECT_NE(html.find("<th>网格点名称</th><th>X</th><th>Y</th><th>H</th><th>GPS点名称</th><th>经度</th><th>纬度</th>"
                        "<th>水平残差</th><th>垂直残差</th><th>方法</th>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><td>K&lt;1&gt;</td><td>3486000.12500000</td><td>620000.50000000</td><td>4.25000000</td>"
                        "<td>C1</td><td>121.25000000</td><td>31.50000000</td><td>0.01250000</td><td>0.00000000</td>"
                        "<td>H&amp;V</td></tr>"),
              std::string::npos)
        << html;
}

namespace {

// The value cells of the rows labelled `label`, in the order of the report.
std::vector<std::string> Cells(const std::string& html, const std::string& label) {
    std::vector<std::string> cells;
    const std::string start = "<tr><td>" + label + "</td>";
    for (size_t at = html.find(start); at != std::string::npos; at = html.find(start, at + 1)) {
        const size_t end = html.find("</tr>", at);
        const std::string row = html.substr(at + start.size(), end - at - start.size());
        for (size_t c = row.find("<font face=arial>"); c != std::string::npos; c = row.find("<font face=arial>", c + 1)) {
            const size_t from = c + 17;
            cells.push_back(row.substr(from, row.find("</font>", from) - from));
        }
    }
    return cells;
}

std::string Fixed8(double v) {
    CString text;
    text.Format(L"%.8f", v);
    return text.ToUtf8();
}

}  // namespace

// The coordinate-system block and the job's system name describe the system
// the job converts with: the new-form system when one is installed, the
// classic-form system otherwise; both are kept in every job, so the other
// one must not leak into the block.
TEST(HtmlReport, SystemBlockIsTheSystemTheJobConvertsWith) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir, L"site.rpb", true);
    ASSERT_TRUE(doc);
    doc->m_Datum.strName = L"Old classic";
    doc->m_Datum.dA = 6378245.0;
    doc->m_Datum.dF = 298.3;
    doc->m_Datum.dE0 = 400000.0;
    doc->m_Datum.vSetL0(114.0 * jobtest::kDeg);

    const struct {
        bool classic;
        const char* name;
        const char* a;
        const char* f;
        const char* projection;
        const char* falseEast;
        const char* meridian;
        const char* transformation;
        const char* dx;
    } cases[] = {
        {false, "Site UTM 50N", "6378137.00000000", "298.25722356", "通用横轴墨卡托(UTM)", "500000.00000000",
         "117°00&#39;0.00000&quot;  E", "七参数", "1.50000000"},
        {true, "Old classic", "6378245.00000000", "298.30000000", "横轴墨卡托", "400000.00000000",
         "114°00&#39;0.00000&quot;  E", "无转换", "0.00000000"},
    };
    CDatumNew* installed = pGetNewDatum();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pSetNewDatum(c.classic ? nullptr : installed);
        const std::string page = dir.native(c.classic ? "classic.html" : "new.html");
        ASSERT_TRUE(doc->bExport_Html(CString::FromUtf8(page)));
        const std::string html = kvtest::ReadFileBytes(page);
        EXPECT_EQ(Cells(html, "坐标系统名称："), (std::vector<std::string>{c.name, c.name}))
            << "the job-information row and the block";
        EXPECT_EQ(Cells(html, "椭球长半轴："), std::vector<std::string>{c.a});
        EXPECT_EQ(Cells(html, "椭球扁率："), std::vector<std::string>{c.f});
        EXPECT_EQ(Cells(html, "投影："), std::vector<std::string>{c.projection});
        EXPECT_EQ(Cells(html, "假东："), std::vector<std::string>{c.falseEast});
        EXPECT_EQ(Cells(html, "中央子午线："), std::vector<std::string>{c.meridian});
        EXPECT_EQ(Cells(html, "基准转换类型："), std::vector<std::string>{c.transformation});
        EXPECT_EQ(Cells(html, "X轴平移量："), std::vector<std::string>{c.dx});
    }
    pSetNewDatum(installed);
}

// A station on an unknown point has no grid position; its column shows the
// position it broadcast and that position's grid, never zeros. M1 was
// measured on the station's own mark, so both columns agree. A station
// whose grid position is known keeps it.
TEST(HtmlReport, StationColumnFromTheBroadcastPositionWhenTheGridIsUnknown) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir, L"site.rpb", true);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->bExport_Html(dir.file(L"site.html")));
    std::string html = kvtest::ReadFileBytes(dir.native("site.html"));
    for (const char* label : {"纬度：", "经度：", "高程：", "北坐标X：", "东坐标Y：", "高程H："}) {
        const std::vector<std::string> cells = Cells(html, label);
        ASSERT_EQ(cells.size(), 2u) << label;
        EXPECT_EQ(cells[1], cells[0]) << label << ": station and the point on its mark";
        EXPECT_NE(cells[1].rfind("0°00'0.00000", 0), 0u) << label;
        EXPECT_NE(cells[1], "0.00000000") << label;
    }

    CGPSPointArray* group = doc->m_pGPSPoints->GetGroup(1);
    ASSERT_NE(group, nullptr);
    group->m_RefPt.m_xyhBase = XYH(3486123.25, 620456.5, 7.125);
    ASSERT_TRUE(doc->bExport_Html(dir.file(L"known.html")));
    html = kvtest::ReadFileBytes(dir.native("known.html"));
    EXPECT_EQ(Cells(html, "北坐标X：").at(1), "3486123.25000000");
    EXPECT_EQ(Cells(html, "东坐标Y：").at(1), "620456.50000000");
    EXPECT_EQ(Cells(html, "高程H：").at(1), "7.12500000");
}

// Stored single-precision values print as the decimal they stand for.
TEST(HtmlReport, StoredFloatsPrintAsTheirShortestDecimal) {
    kvtest::TempDir dir;
    auto doc = doctest::FullJob(dir, L"site.rpb", true);
    ASSERT_TRUE(doc);
    CGPSPointArray* group = doc->m_pGPSPoints->GetGroup(1);
    ASSERT_NE(group, nullptr);
    group->m_RefPt.m_AntType.vSetHeight(1.802f);
    CPointArray* m1 = group->pGetPoint(L"M1");
    ASSERT_NE(m1, nullptr);
    m1->m_GPSPoint.vSetPDOP(1.3f);
    CAntType slant;
    slant.nSurveyTo = CAntType::measureSlant;
    slant.fHeight = 1.5f;
    slant.fH0 = 0.3f;
    slant.fH2 = 0.1f;
    const CAntType kept = g_Antenna;
    g_Antenna = slant;
    ASSERT_TRUE(doc->bExport_Html(dir.file(L"site.html")));
    g_Antenna = kept;
    const std::string html = kvtest::ReadFileBytes(dir.native("site.html"));
    EXPECT_NE(html.find("PDOP：1.30000000 m"), std::string::npos);
    // sqrt(1.5² − 0.3²) + 0.1 from the decimal heights, not from 1.5f, 0.3f and 0.1f.
    EXPECT_EQ(Cells(html, "天线高："),
              (std::vector<std::string>{Fixed8(std::sqrt(1.5 * 1.5 - 0.3 * 0.3) + 0.1), "1.80200000"}));
}

// The receiver's frame and the grid unit of the system the job converts with:
// named in the job information, the heading of each point's frame block and
// of its grid block, whose north and east are in that unit.
TEST(HtmlReport, FrameAndGridUnitOfTheSystemAreNamed) {
    kvtest::TempDir dir;
    auto doc = doctest::FilledJob(dir);
    ASSERT_TRUE(doc);
    CDatumNew* installed = pGetNewDatum();
    ASSERT_NE(installed, nullptr);
    XYH m1;
    ASSERT_TRUE(doc->m_pGPSPoints->bXYHGet(m1, L"M1", L""));
    const CFrameShift frame = installed->Frame;
    installed->Frame.strFrame = "EPSG:4490";
    installed->Frame.strFrameName = "China 2000";
    installed->strUnitName = L"US survey foot";
    installed->dUnitFactor = 1200.0 / 3937.0;
    const std::string page = dir.native("frame.html");
    const bool written = doc->bExport_Html(CString::FromUtf8(page));
    installed->Frame = frame;
    installed->strUnitName = CString();
    installed->dUnitFactor = 1.0;
    ASSERT_TRUE(written);
    kvtest::WriteFileBytes(dir.native("dom.html"), Chromium(dir, "--dump-dom", page));
    const std::string text = Text(dir.native("dom.html"));
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("\n接收机坐标框架：\nChina 2000 (EPSG:4490)\n"), std::string::npos);
    EXPECT_NE(text.find("\n平面坐标单位：\nUS survey foot (0.304800609601219 m)\n"), std::string::npos);
    EXPECT_TRUE(HasLine(text, "China 2000坐标："));
    EXPECT_FALSE(HasLine(text, "WGS-84坐标："));
    EXPECT_TRUE(HasLine(text, "地方坐标（US survey foot）："));
    CString north, east, height;
    north.Format(L"%.8f", m1.x * 3937.0 / 1200.0);
    east.Format(L"%.8f", m1.y * 3937.0 / 1200.0);
    height.Format(L"%.8f", m1.h);
    const size_t block = text.find("\nM1\n");
    ASSERT_NE(block, std::string::npos);
    for (const CString& value : {north, east, height})
        EXPECT_NE(text.find("\n" + value.ToUtf8() + "\n", block), std::string::npos) << value.ToUtf8();
}
