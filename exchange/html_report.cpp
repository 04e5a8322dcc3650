// CHtmlReport: the block templates of the field-book report. Each block is
// formatted as wide text, converted to UTF-8 and appended to the report.
#include "kvrtk/report.h"

#include <cmath>
#include <cstdlib>

#include "kvrtk/exchange_documents.h"
#include "kvrtk/platform/mfc/file.h"

namespace {

CString H(const CString& text) { return kvrtk::strMarkupEscape(text); }

const wchar_t* YesNo(BOOL value) { return value ? L"是" : L"否"; }

// Missing or broken numbers are written as 0, so that every cell holds a value.
double V(double value) { return std::isfinite(value) ? value : 0.0; }

// One row of a label and a value cell.
CString Row(const wchar_t* label, const CString& value) {
    CString row;
    row.Format(L"<tr><td>%s</td><td><font face=arial>%s</font></td></tr>\n", label, value.GetString());
    return row;
}

CString Num(const wchar_t* format, double value) {
    CString text;
    text.Format(format, V(value));
    return text;
}

// One row of a label and the rover's and station's value cells.
CString Row2(const wchar_t* label, const CString& rover, const CString& base) {
    CString row;
    row.Format(L"<tr><td>%s</td><td><font face=arial>%s</font></td><td><font face=arial>%s</font></td></tr>\n",
               label, rover.GetString(), base.GetString());
    return row;
}

CString Wide(const wchar_t* text) {
    CString row;
    row.Format(L"<tr><td colspan=3><font face=arial>%s</font></td></tr>\n", text);
    return row;
}

CString Heading(const CString& text) {
    CString row;
    row.Format(L"<tr><td colspan=3><b>%s</b></td></tr>\n", text.GetString());
    return row;
}

const wchar_t kTableStart[] = L"<table border=0 cellspacing=1 cellpadding=2>\n";
const wchar_t kTableEnd[] = L"</table>\n";
const wchar_t kRule[] = L"<hr noshade color=#BFBFBF>\n";

}  // namespace

CHtmlReport::CHtmlReport() = default;

CHtmlReport::~CHtmlReport() {
    if (m_file) m_file->Abort();
}

CHtmlReport::CHtmlReport(const CHtmlReport&) {}

CHtmlReport& CHtmlReport::operator=(const CHtmlReport& other) {
    if (this != &other) {
        if (m_file) m_file->Abort();
        m_file.reset();
        m_bFailed = false;
    }
    return *this;
}

void CHtmlReport::vWrite(const CString& text) {
    if (!m_file || m_bFailed) return;
    const std::string bytes = text.ToUtf8();
    try {
        m_file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (const CFileException&) {
        m_bFailed = true;
    }
}

bool CHtmlReport::BeginReport(LPCTSTR path, LPCTSTR title, LPCTSTR date) {
    if (m_file) m_file->Abort();
    m_file.reset();
    m_bFailed = false;
    if (path == nullptr) return false;
    auto file = std::make_unique<CAtomicFile>();
    if (!file->Open(path)) return false;
    m_file = std::move(file);
    const CString t = H(title ? title : L""), d = H(date ? date : L"");
    CString head;
    head.Format(L"<html><title>%s外业手簿报告.html</title>\t\t<head>\t\t<center>\t\t<h1>%s外业手簿报告</h1>\t\t"
                L"<font face=arial><b>%s</b></font>\t\t</center>\t\t</head>\t\t<br><br><body>",
                t.GetString(), t.GetString(), d.GetString());
    vWrite(head);
    return !m_bFailed;
}

void CHtmlReport::Work_InfoReport(const WorkInfo& info) {
    if (!m_file) return;
    CString block = kRule;
    block += L"<h2>作业信息</h2>\n";
    block += kTableStart;
    block += Row(L"作业名：", H(info.strJobName));
    block += Row(L"创建时间：", H(info.strDate));
    block += Row(L"时区：", H(info.strTimeZone));
    block += Row(L"坐标系统名称：", H(info.strDatumName));
    if (!info.strFixFrame.IsEmpty()) block += Row(L"接收机坐标框架：", H(info.strFixFrame));
    if (!info.strGridUnit.IsEmpty()) block += Row(L"平面坐标单位：", H(info.strGridUnit));
    block += Row(L"应用软件：", H(info.strApplication));
    block += kTableEnd;
    vWrite(block);
}

void CHtmlReport::Datum_InfoReport(const DatumInfo& i) {
    if (!m_file) return;
    const wchar_t* f8 = L"%.8f";
    CString block = L"<h2>坐标系统信息</h2>\n";
    block += kTableStart;
    block += Row(L"坐标系统名称：", H(i.strName));
    block += Row(L"使用大地水准模型：", YesNo(i.bGeoidLoaded));
    block += Row(L"椭球长半轴：", Num(f8, i.dA));
    block += Row(L"椭球扁率：", Num(f8, i.dF));
    block += Row(L"投影：", H(i.strProjection));
    block += Row(L"假北：", Num(f8, i.dFalseNorth));
    block += Row(L"假东：", Num(f8, i.dFalseEast));
    block += Row(L"纬度原点：", H(i.strLatOrigin));
    block += Row(L"中央子午线：", H(i.strCentralMeridian));
    block += Row(L"投影面平均纬度：", H(i.strMeanLat));
    block += Row(L"使用水平平差：", YesNo(i.bHorAdj));
    block += Row(L"北原点(米)：", Num(f8, i.dHorNorthOrigin));
    block += Row(L"东原点(米)：", Num(f8, i.dHorEastOrigin));
    block += Row(L"北平移量(米)：", Num(f8, i.dNorthShift));
    block += Row(L"东平移量(米)：", Num(f8, i.dEastShift));
    block += Row(L"旋转(弧度)：", Num(f8, i.dRotation));
    block += Row(L"比例因子：", Num(f8, i.dHorScale));
    block += Row(L"使用垂直平差：", YesNo(i.bVerAdj));
    block += Row(L"北原点(米)：", Num(f8, i.dVerNorthOrigin));
    block += Row(L"东原点(米)：", Num(f8, i.dVerEastOrigin));
    block += Row(L"北斜坡：", Num(f8, i.dNorthSlope));
    block += Row(L"东斜坡：", Num(f8, i.dEastSlope));
    block += Row(L"平差常数：", Num(f8, i.dConstant));
    block += Row(L"基准转换类型：", H(i.strTransformation));
    block += Row(L"X轴平移量：", Num(f8, i.dDx));
    block += Row(L"Y轴平移量：", Num(f8, i.dDy));
    block += Row(L"Z轴平移量：", Num(f8, i.dDz));
    block += Row(L"X轴旋转量：", H(i.strRx));
    block += Row(L"Y轴旋转量：", H(i.strRy));
    block += Row(L"Z轴旋转量：", H(i.strRz));
    block += Row(L"比例因子：", Num(f8, i.dScale));
    block += Row(L"使用大地水准面模型：", YesNo(i.bGeoidModel));
    block += kTableEnd;
    vWrite(block);
}

void CHtmlReport::Point_InforReport_Header() {
    if (!m_file) return;
    CString block = kRule;
    block += L"<h2>GNSS 坐标</h2>\n";
    vWrite(block);
}

void CHtmlReport::Point_InforReport(const Pt_Str& p) {
    if (!m_file) return;
    const wchar_t* f8 = L"%.8f";
    CString block = kRule;
    block += L"<table border=0 cellspacing=1 cellpadding=2>\n";
    CString baseline;
    baseline.Format(L"<tr><td><b>基线</b></td><td>流动站:<font face=arial>%s</font></td>"
                    L"<td>参考站:<font face=arial>%s</font></td></tr>\n",
                    H(p.strRoverName).GetString(), H(p.strBaseName).GetString());
    block += baseline;
    block += Heading(H(p.strFrameName) + CString(L"坐标："));
    block += Row2(L"纬度：", H(p.strRoverLat), H(p.strBaseLat));
    block += Row2(L"经度：", H(p.strRoverLon), H(p.strBaseLon));
    block += Row2(L"高程：", Num(f8, p.dRoverHeight84), Num(f8, p.dBaseHeight84));
    block += Heading(p.strGridUnit.IsEmpty() ? CString(L"地方坐标：")
                                             : CString(L"地方坐标（") + H(p.strGridUnit) + CString(L"）："));
    block += Row2(L"北坐标X：", Num(f8, p.dRoverX), Num(f8, p.dBaseX));
    block += Row2(L"东坐标Y：", Num(f8, p.dRoverY), Num(f8, p.dBaseY));
    block += Row2(L"高程H：", Num(f8, p.dRoverH), Num(f8, p.dBaseH));
    block += Row2(L"天线类型：", H(p.strRoverAntenna), H(p.strBaseAntenna));
    block += Row2(L"天线高：", Num(f8, p.dRoverAntHeight), Num(f8, p.dBaseAntHeight));
    CString sats;
    sats.Format(L"%d", p.nSatellites);
    block += Row(L"卫星数量：", sats);
    block += Heading(L"精度：");
    block += Wide(Num(L"东标准差：%.3f m", p.dSdEast).GetString());
    block += Wide(Num(L"北标准差：%.3f m", p.dSdNorth).GetString());
    block += Wide(Num(L"高程标准差：%.3f m", p.dSdHeight).GetString());
    block += Wide(Num(L"平面精度：%.3f m", p.dHorPrecision).GetString());
    block += Wide(Num(L"高程精度：%.3f m", p.dVerPrecision).GetString());
    block += Row(L"与基准站距离：", Num(f8, p.dBaseDistance));
    block += Heading(L"DOPs：");
    block += Wide(Num(L"PDOP：%.8f m", p.dPDOP).GetString());
    block += Row(L"属性：", H(p.strAttribute));
    block += Row(L"采集时间：", H(p.strTime));
    block += kTableEnd;
    vWrite(block);
}

bool CHtmlReport::EndReport() {
    if (!m_file) return false;
    vWrite(L"<hr noshade color=#BFBFBF><br></body></html>");
    std::unique_ptr<CAtomicFile> file = std::move(m_file);
    if (m_bFailed || !file->Commit()) {
        file->Abort();
        return false;
    }
    return true;
}

void CHtmlReport::AddPoint_Ctrl_Header() {
    if (!m_file) return;
    CString block = kRule;
    block += L"<table border=1 cellspacing=0 cellpadding=2>\n<tr><th>网格点名称</th><th>X</th><th>Y</th><th>H</th>"
             L"<th>GPS点名称</th><th>经度</th><th>纬度</th><th>水平残差</th><th>垂直残差</th><th>方法</th></tr>\n";
    vWrite(block);
}

void CHtmlReport::AddPoint_Ctrl(const CtrlRow& r) {
    if (!m_file) return;
    CString row;
    row.Format(L"<tr><td>%s</td><td>%.8f</td><td>%.8f</td><td>%.8f</td><td>%s</td><td>%.8f</td><td>%.8f</td>"
               L"<td>%.8f</td><td>%.8f</td><td>%s</td></tr>\n",
               H(r.strGridName).GetString(), V(r.dX), V(r.dY), V(r.dH), H(r.strGpsName).GetString(), V(r.dLon),
               V(r.dLat), V(r.dHorResidual), V(r.dVerResidual), H(r.strMethod).GetString());
    vWrite(row);
}

void CHtmlReport::AddPoint_Ctrl_End() {
    if (!m_file) return;
    vWrite(kTableEnd);
}

CString CHtmlReport::deg2dms(double degrees, int kind) {
    if (!std::isfinite(degrees)) degrees = 0.0;
    const bool negative = degrees < 0;
    // Whole units of 0.00001 arc-second, so that rounding carries into the
    // minutes and degrees.
    const long long total = std::llround(std::fabs(degrees) * 3600.0 * 100000.0);
    const long long secUnits = total % (60LL * 100000);
    const long long minutes = (total / (60LL * 100000)) % 60;
    const long long whole = total / (3600LL * 100000);
    wchar_t letter;
    switch (kind) {
        case 0: letter = negative ? L'S' : L'N'; break;
        case 1: letter = negative ? L'W' : L'E'; break;
        default: letter = negative ? L'-' : L'+'; break;
    }
    CString text;
    text.Format(L"%d°%02d'%02.5f\"  %c", static_cast<int>(whole), static_cast<int>(minutes),
                static_cast<double>(secUnits) / 100000.0, letter);
    return text;
}

double CHtmlReport::rad2deg(double radians) { return radians * 57.29577951308232; }

double CHtmlReport::deg2rad(double degrees) { return degrees / 57.29577951308232; }
