// "kvrtk demo" writes the demo job's field book, KML and DXF drawing; the
// field book opens in headless Chromium with every label and every surveyed
// point of the job.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <sstream>

#include "common/temp_dir.h"
#include "kvrtk/job.h"
#include "kvrtk/report.h"

namespace {

const std::string kOracles = std::string(KVRTK_TEST_DATA) + "/../exchange/oracles/";

// "label: path" lines of the demo's summary.
std::map<std::string, std::string> Summary(const std::string& out) {
    std::map<std::string, std::string> made;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        const size_t colon = l.find(": /");
        if (l.rfind("  ", 0) == 0 && colon != std::string::npos) made[l.substr(2, colon - 2)] = l.substr(colon + 2);
    }
    return made;
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

TEST(DemoDocuments, FieldBookKmlAndDxfOfTheDemoJob) {
    kvtest::TempDir home;
    int status = -1;
    const std::string out = kvtest::RunCommand("KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' demo '" +
                                                   home.path() + "' 2>&1",
                                               &status);
    ASSERT_EQ(status, 0) << out;
    const std::map<std::string, std::string> made = Summary(out);
    for (const char* label : {"field book", "KML", "DXF drawing", "project file"})
        ASSERT_EQ(made.count(label), 1u) << label << "\n" << out;
    EXPECT_EQ(kvtest::RunCommand("xmllint --noout '" + made.at("KML") + "' 2>&1"), "");
    EXPECT_EQ(kvtest::RunCommand("/usr/bin/python3 '" + kOracles + "dxf_dump.py' '" + made.at("DXF drawing") +
                                 "' 2>&1 | grep -E '^(errors|Traceback)'"),
              "errors 0\n");

    // The field book as Chromium builds it.
    const std::string dom = home.native("dom.html");
    kvtest::WriteFileBytes(dom, kvtest::RunCommand("timeout 120 chromium --headless --no-sandbox --disable-gpu "
                                                   "--disable-background-networking --disable-component-update "
                                                   "--disable-sync --no-first-run --user-data-dir='" +
                                                   home.native("profile") + "' --dump-dom 'file://" +
                                                   made.at("field book") + "' 2>/dev/null"));
    const std::string text = kvtest::RunCommand("/usr/bin/python3 '" + kOracles + "html_text.py' '" + dom + "'");
    for (const char* label :
         {"作业信息", "作业名：", "创建时间：", "时区：", "坐标系统名称：", "应用软件：", "坐标系统信息",
          "使用大地水准模型：", "椭球长半轴：", "椭球扁率：", "投影：", "假北：", "假东：", "纬度原点：", "中央子午线：",
          "投影面平均纬度：", "使用水平平差：", "北原点(米)：", "东原点(米)：", "北平移量(米)：", "东平移量(米)：",
          "旋转(弧度)：", "比例因子：", "使用垂直平差：", "北斜坡：", "东斜坡：", "平差常数：", "基准转换类型：",
          "X轴平移量：", "Y轴平移量：", "Z轴平移量：", "X轴旋转量：", "Y轴旋转量：", "Z轴旋转量：",
          "使用大地水准面模型：", "GNSS 坐标", "基线", "流动站:", "参考站:", "WGS-84坐标：", "纬度：", "经度：",
          "高程：", "地方坐标：", "北坐标X：", "东坐标Y：", "高程H：", "天线类型：", "天线高：", "卫星数量：", "精度：",
          "与基准站距离：", "DOPs：", "属性：", "采集时间："})
        EXPECT_TRUE(HasLine(text, label)) << label;

    // The system the demo job converts with: its name, its ellipsoid and its
    // seven transformation parameters (rotations as angle texts of seconds).
    CRTKDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(CString::FromUtf8(home.native("kowloon.rpb"))));
    ASSERT_NE(doc.m_pCurDatumNew, nullptr);
    const CDatumNew& system = *doc.m_pCurDatumNew;
    EXPECT_EQ(system.strName.ToUtf8(), "Hong Kong 1980 Grid");
    EXPECT_NE(text.find("\n坐标系统名称：\nHong Kong 1980 Grid\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n椭球长半轴：\n6378388.00000000\n"), std::string::npos);
    EXPECT_NE(text.find("\n基准转换类型：\n七参数\n"), std::string::npos);
    auto fixed8 = [](double v) {
        CString t;
        t.Format(L"%.8f", v);
        return t.ToUtf8();
    };
    const std::pair<const char*, std::string> parameters[] = {
        {"X轴平移量：", fixed8(system.dDx)},
        {"Y轴平移量：", fixed8(system.dDy)},
        {"Z轴平移量：", fixed8(system.dDz)},
        {"X轴旋转量：", CHtmlReport::deg2dms(system.dEx / 3600.0, 2).ToUtf8()},
        {"Y轴旋转量：", CHtmlReport::deg2dms(system.dEy / 3600.0, 2).ToUtf8()},
        {"Z轴旋转量：", CHtmlReport::deg2dms(system.dEz / 3600.0, 2).ToUtf8()},
        {"比例因子：", fixed8(system.dK)},
    };
    for (const auto& [label, value] : parameters)
        EXPECT_NE(text.find("\n" + std::string(label) + "\n" + value + "\n"), std::string::npos) << label << value;
    EXPECT_EQ(fixed8(system.dDx), "162.61900000");
    // The stations were set up on unknown points: their latitude comes from
    // the position they broadcast, never 0°00'0.
    for (const char* station : {"22°19'9.48000\"  N", "22°19'23.13360\"  N"})
        EXPECT_TRUE(HasLine(text, station)) << station;
    EXPECT_EQ(text.find("0°00'0.00000\"  N", text.find("GNSS 坐标")), std::string::npos);

    // Every surveyed point of the demo job with its name and coordinates.
    int blocks = 0;
    for (INT_PTR g = 0; g < doc.m_pGPSPoints->GetGroupCount(); ++g) {
        CGPSPointArray* group = doc.m_pGPSPoints->GetGroup(g);
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            const CPointArray* p = group->GetAt(i);
            const BYTE type = p->uDataGetPtType();
            if (type != 0 && type != 1 && type != 10 && type != 11 && type != 17) continue;
            ++blocks;
            BLH blh;
            XYH xyh;
            ASSERT_TRUE(group->bBLH84Get(p, blh));
            ASSERT_TRUE(group->bXYHGet(p, xyh));
            EXPECT_TRUE(HasLine(text, p->m_strName.ToUtf8())) << p->m_strName.ToUtf8();
            EXPECT_TRUE(HasLine(text, CHtmlReport::deg2dms(CHtmlReport::rad2deg(blh.B), 0).ToUtf8()));
            EXPECT_TRUE(HasLine(text, CHtmlReport::deg2dms(CHtmlReport::rad2deg(blh.L), 1).ToUtf8()));
            CString north, east;
            north.Format(L"%.8f", xyh.x);
            east.Format(L"%.8f", xyh.y);
            EXPECT_TRUE(HasLine(text, north.ToUtf8())) << p->m_strName.ToUtf8();
            EXPECT_TRUE(HasLine(text, east.ToUtf8())) << p->m_strName.ToUtf8();
        }
    }
    EXPECT_GT(blocks, 0) << "the demo job has surveyed points";
    size_t baselines = 0;
    for (size_t at = text.find("\n基线\n"); at != std::string::npos; at = text.find("\n基线\n", at + 1)) ++baselines;
    EXPECT_EQ(baselines, static_cast<size_t>(blocks));
}
