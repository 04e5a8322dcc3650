// Labelled text forms of the coordinate systems: a label line in the user's
// language, then a value line. Readers skip the labels, so a file written in
// any language reads the same. Reals are written in their shortest form that
// reads back exactly.
#include <cmath>
#include <cwchar>

#include "kvrtk/platform/base/stdiofilece.h"
#include "kvrtk/platform/datum/datum.h"
#include "kvrtk/platform/datum/datumnew.h"
#include "kvrtk/platform/datum/datumstate.h"

namespace {

class TextOut {
public:
    explicit TextOut(CStdioFileCe& f) : m_f(f) {}
    void Label(const wchar_t* en, const wchar_t* sc, const wchar_t* tc) {
        const int lang = nGetLang();
        const wchar_t* t = lang == 1 ? en : (lang == 2 ? tc : sc);
        m_f.WriteString(t);
        m_f.WriteString(L"\r\n");
    }
    void Int(const wchar_t* en, const wchar_t* sc, const wchar_t* tc, long long v) {
        Label(en, sc, tc);
        wchar_t buf[32];
        std::swprintf(buf, 32, L"%lld\r\n", v);
        m_f.WriteString(buf);
    }
    void Dbl(const wchar_t* en, const wchar_t* sc, const wchar_t* tc, double v) {
        Label(en, sc, tc);
        m_f.WriteDouble(v);
    }
    void Str(const wchar_t* en, const wchar_t* sc, const wchar_t* tc, const CString& v) {
        Label(en, sc, tc);
        // A value is one line: line breaks inside it would shift every later field.
        std::wstring s = v.str();
        for (wchar_t& c : s)
            if (c == L'\r' || c == L'\n') c = L' ';
        m_f.WriteString(s.c_str());
        m_f.WriteString(L"\r\n");
    }

private:
    CStdioFileCe& m_f;
};

class TextIn {
public:
    explicit TextIn(CStdioFileCe& f) : m_f(f) {}
    bool ok = true;
    void Skip() {
        CString line;
        if (!m_f.ReadString(line)) ok = false;
    }
    long long Int() {
        Skip();
        int good = 0;
        const long v = m_f.ReadLong(&good);
        if (!good) ok = false;
        return v;
    }
    double Dbl() {
        Skip();
        int good = 0;
        const double v = m_f.ReadDouble(&good);
        if (!good) ok = false;
        return v;
    }
    CString Str() {
        Skip();
        CString line;
        if (!m_f.ReadString(line)) ok = false;
        return line;
    }

private:
    CStdioFileCe& m_f;
};

void WriteCommonA(TextOut& o, const CDatumCommon& d) {
    o.Str(L"Name:", L"名称:", L"名稱:", d.strName);
    o.Int(L"Protection:", L"保护:", L"保護:", d.Encrypt);
    o.Dbl(L"Semi-major axis:", L"椭球长半轴:", L"橢球長半軸:", d.dA);
    o.Dbl(L"Inverse flattening:", L"扁率倒数:", L"扁率倒數:", d.dF);
    o.Dbl(L"Projection height:", L"投影面高程:", L"投影面高程:", d.dMapHigh);
}

void ReadCommonA(TextIn& in, CDatumCommon& d) {
    d.strName = in.Str();
    d.Encrypt = static_cast<int>(in.Int());
    d.dA = in.Dbl();
    d.dF = in.Dbl();
    d.dMapHigh = in.Dbl();
}

void WriteCommonB(TextOut& o, const CDatumCommon& d) {
    // Written as the signed 32-bit number the reader takes, so that any stored
    // value, a damaged one included, reads back as it was.
    o.Int(L"Datum transformation:", L"基准转换类型:", L"基準轉換類型:", static_cast<int>(d.uSevenPar));
    o.Dbl(L"DX:", L"X平移:", L"X平移:", d.dDx);
    o.Dbl(L"DY:", L"Y平移:", L"Y平移:", d.dDy);
    o.Dbl(L"DZ:", L"Z平移:", L"Z平移:", d.dDz);
    o.Dbl(L"RX(\"):", L"X旋转(秒):", L"X旋轉(秒):", d.dEx);
    o.Dbl(L"RY(\"):", L"Y旋转(秒):", L"Y旋轉(秒):", d.dEy);
    o.Dbl(L"RZ(\"):", L"Z旋转(秒):", L"Z旋轉(秒):", d.dEz);
    o.Dbl(L"Scale(ppm):", L"尺度(ppm):", L"尺度(ppm):", d.dK);
    o.Int(L"Horizontal adjustment:", L"水平平差:", L"水平平差:", d.bHorAdj);
    o.Dbl(L"North origin:", L"北原点:", L"北原點:", d.dOrgx);
    o.Dbl(L"East origin:", L"东原点:", L"東原點:", d.dOrgy);
    o.Dbl(L"North translation:", L"北平移量:", L"北平移量:", d.dTransx);
    o.Dbl(L"East translation:", L"东平移量:", L"東平移量:", d.dTransy);
    o.Dbl(L"Rotation(rad):", L"旋转(弧度):", L"旋轉(弧度):", d.dCa);
    o.Dbl(L"Scale factor:", L"比例因子:", L"比例因子:", d.dCk);
    o.Int(L"Vertical adjustment:", L"垂直平差:", L"垂直平差:", d.bVerAdj);
    o.Dbl(L"Constant:", L"平差常数:", L"平差常數:", d.NiheData.a0);
    o.Dbl(L"North slope:", L"北斜坡:", L"北斜坡:", d.NiheData.a1);
    o.Dbl(L"East slope:", L"东斜坡:", L"東斜坡:", d.NiheData.a2);
    o.Dbl(L"North origin:", L"北原点:", L"北原點:", d.NiheData.x0);
    o.Dbl(L"East origin:", L"东原点:", L"東原點:", d.NiheData.y0);
    o.Str(L"Geoid file:", L"大地水准面文件:", L"大地水準面文件:", d.strEgmFile);
    o.Str(L"Ellipsoid name:", L"椭球名称:", L"橢球名稱:", d.strElipName);
    o.Int(L"South azimuth:", L"南方位角:", L"南方位角:", d.bSthAziSys);
    o.Int(L"North positive:", L"北向为正:", L"北向為正:", d.bNorth);
    o.Int(L"East positive:", L"东向为正:", L"東向為正:", d.bEast);
}

void ReadCommonB(TextIn& in, CDatumCommon& d) {
    d.uSevenPar = static_cast<UINT>(in.Int());
    d.dDx = in.Dbl(); d.dDy = in.Dbl(); d.dDz = in.Dbl();
    d.dEx = in.Dbl(); d.dEy = in.Dbl(); d.dEz = in.Dbl();
    d.dK = in.Dbl();
    d.bHorAdj = static_cast<BOOL>(in.Int());
    d.dOrgx = in.Dbl(); d.dOrgy = in.Dbl(); d.dTransx = in.Dbl(); d.dTransy = in.Dbl();
    d.dCa = in.Dbl(); d.dCk = in.Dbl();
    d.bVerAdj = static_cast<BOOL>(in.Int());
    d.NiheData.a0 = in.Dbl(); d.NiheData.a1 = in.Dbl(); d.NiheData.a2 = in.Dbl();
    d.NiheData.x0 = in.Dbl(); d.NiheData.y0 = in.Dbl();
    d.strEgmFile = in.Str();
    d.strElipName = in.Str();
    d.bSthAziSys = static_cast<BOOL>(in.Int());
    d.bNorth = static_cast<BOOL>(in.Int());
    d.bEast = static_cast<BOOL>(in.Int());
}

}  // namespace

void CDatum::vWriteFile(CStdioFileCe& file) const {
    TextOut o(file);
    o.Int(L"Coordinate system version:", L"坐标系统的版本:", L"坐標系統的版本:", 1);
    WriteCommonA(o, *this);
    o.Dbl(L"False northing:", L"假北:", L"假北:", dN0);
    o.Dbl(L"False easting:", L"假东:", L"假東:", dE0);
    o.Dbl(L"Central meridian scale:", L"中央子午线比例:", L"中央子午線比例:", dM);
    o.Str(L"Mean latitude of projection:", L"投影面平均纬度:", L"投影面平均緯度:", strBm);
    o.Str(L"Latitude of origin:", L"纬度原点:", L"緯度原點:", strB0);
    o.Str(L"Central meridian:", L"中央子午线:", L"中央子午線:", strL0);
    WriteCommonB(o, *this);
}

BOOL CDatum::bReadFile(CStdioFileCe& file) {
    TextIn in(file);
    if (in.Int() != 1 || !in.ok) return FALSE;
    CDatum d(*this);
    ReadCommonA(in, d);
    d.dN0 = in.Dbl();
    d.dE0 = in.Dbl();
    d.dM = in.Dbl();
    d.strBm = in.Str();
    d.strB0 = in.Str();
    d.strL0 = in.Str();
    ReadCommonB(in, d);
    if (!in.ok) return FALSE;  // a short or malformed form changes nothing
    *this = d;
    return TRUE;
}

void CDatumBase::vWriteFile(CStdioFileCe& file) const {
    TextOut o(file);
    o.Int(L"Projection version:", L"投影的版本:", L"投影的版本:", 1);
    o.Int(L"Projection type:", L"投影类型:", L"投影類型:", m_nType);
    o.Dbl(L"False easting:", L"假东:", L"假東:", dE0);
    o.Dbl(L"False northing:", L"假北:", L"假北:", dN0);
    o.Dbl(L"Origin height:", L"原点高程:", L"原點高程:", dH0);
    o.Dbl(L"Latitude of origin:", L"纬度原点:", L"緯度原點:", dOLat);
    o.Dbl(L"Longitude of origin:", L"经度原点:", L"經度原點:", dOLon);
    o.Dbl(L"Parallel:", L"纬线:", L"緯線:", dParallel);
    o.Dbl(L"First standard parallel:", L"第一标准纬线:", L"第一標準緯線:", dParallel_One);
    o.Dbl(L"Second standard parallel:", L"第二标准纬线:", L"第二標準緯線:", dParallel_Two);
    o.Dbl(L"Scale factor:", L"比例因子:", L"比例因子:", dScale);
    o.Dbl(L"Latitude 1:", L"纬度1:", L"緯度1:", dLat1);
    o.Dbl(L"Latitude 2:", L"纬度2:", L"緯度2:", dLat2);
    o.Dbl(L"Longitude 1:", L"经度1:", L"經度1:", dLon1);
    o.Dbl(L"Longitude 2:", L"经度2:", L"經度2:", dLon2);
    o.Int(L"Hemisphere:", L"半球:", L"半球:", static_cast<unsigned char>(Hemisphere));
    o.Int(L"UTM zone override:", L"指定UTM带:", L"指定UTM帶:", Utm_Override);
    o.Int(L"UTM zone:", L"UTM带号:", L"UTM帶號:", Utm_Zone);
    o.Dbl(L"Azimuth:", L"方位角:", L"方位角:", dAzimuth);
    o.Int(L"Equator origin:", L"赤道原点:", L"赤道原點:", static_cast<int>(uEquator));  // as read: signed 32-bit
    o.Int(L"Variant:", L"类型:", L"類型:", nType);
}

BOOL CDatumBase::bReadFile(CStdioFileCe& file) {
    TextIn in(file);
    if (in.Int() != 1 || !in.ok) return FALSE;
    in.Int();  // the type belongs to the class
    CDatumBase d(*this);
    d.dE0 = in.Dbl(); d.dN0 = in.Dbl(); d.dH0 = in.Dbl();
    d.dOLat = in.Dbl(); d.dOLon = in.Dbl();
    d.dParallel = in.Dbl(); d.dParallel_One = in.Dbl(); d.dParallel_Two = in.Dbl();
    d.dScale = in.Dbl();
    d.dLat1 = in.Dbl(); d.dLat2 = in.Dbl(); d.dLon1 = in.Dbl(); d.dLon2 = in.Dbl();
    d.Hemisphere = static_cast<char>(in.Int());
    d.Utm_Override = static_cast<int>(in.Int());
    d.Utm_Zone = static_cast<int>(in.Int());
    d.dAzimuth = in.Dbl();
    d.uEquator = static_cast<UINT>(in.Int());
    d.nType = static_cast<int>(in.Int());
    if (!in.ok) return FALSE;
    *this = d;
    return TRUE;
}

void CDatumNew::vWriteFile(CStdioFileCe& file) const {
    TextOut o(file);
    o.Int(L"New coordinate system version:", L"新坐标系统的版本:", L"新坐標系統的版本:", 1);
    WriteCommonA(o, *this);
    WriteCommonB(o, *this);
    o.Int(L"Fit without scale:", L"固定比例拟合:", L"固定比例擬合:", m_bWC);
    o.Int(L"Projection type:", L"投影类型:", L"投影類型:", DatumType);
    o.Int(L"Projection parameters:", L"投影参数:", L"投影參數:", m_pDatum ? 1 : 0);
    if (m_pDatum) m_pDatum->vWriteFile(file);
}

BOOL CDatumNew::bReadFile(CStdioFileCe& file) {
    TextIn in(file);
    if (in.Int() != 1 || !in.ok) return FALSE;
    CDatumNew d(*this);
    ReadCommonA(in, d);
    ReadCommonB(in, d);
    d.m_bWC = static_cast<BOOL>(in.Int());
    const int type = static_cast<int>(in.Int());
    const long long hasObject = in.Int();
    if (!in.ok) return FALSE;
    std::unique_ptr<CDatumBase> obj;
    if (hasObject) {
        obj.reset(CDatumBase::pCreate(type));
        if (!obj) obj = std::make_unique<CDatumBase>(0);
        if (!obj->bReadFile(file)) return FALSE;
        if (obj->nGetDatumType() == 0) obj.reset();
    }
    d.vSetDatumBase(obj.release());
    d.DatumType = type;
    *this = d;
    return TRUE;
}
