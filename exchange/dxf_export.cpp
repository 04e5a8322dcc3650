// The job as a DXF drawing: the tables every job drawing carries (line type,
// the four layers, the text style of the names and a dimension style), then
// the points, the lines and the background drawing as entities. Plan
// coordinates are in the unit of the job's coordinate system, which the
// header names where DXF has a code for it; elevations are in metres.
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/geometry.h"
#include "kvrtk/job.h"

namespace {

void WriteTables(int& ok, CDxfFileWrite& dxf) {
    ok = dxf.BeginSection(CDxfFileWrite::kSecTables) && ok;

    ok = dxf.BeginTableType(CDxfFileWrite::kTabLineType) && ok;
    CDxfFileWrite::LineType continuous;
    continuous.strName = L"Continuous";
    continuous.strDescription = L"Solid line";
    ok = dxf.AddLinetype(continuous) && ok;
    ok = dxf.EndTableType() && ok;

    ok = dxf.BeginTableType(CDxfFileWrite::kTabLayer) && ok;
    const struct { const wchar_t* name; int color; } layers[] = {
        {kvdxf::kLayerMapText, 1}, {kvdxf::kLayerMap, 2}, {kvdxf::kLayerDrawText, 3}, {kvdxf::kLayerDrawMap, 4}};
    for (const auto& l : layers) {
        CDxfFileWrite::Layer layer;
        layer.strName = l.name;
        layer.nColor = l.color;
        layer.strLineType = L"Continuous";
        ok = dxf.AddLayer(layer) && ok;
    }
    ok = dxf.EndTableType() && ok;

    ok = dxf.BeginTableType(CDxfFileWrite::kTabStyle) && ok;
    CDxfFileWrite::TextStyle style;
    style.strName = L"Style1";
    style.strFontFile = L"TIMES.TTF";
    style.dWidthFactor = 1.0;
    style.dHeight = kvdxf::kTextHeight;
    ok = dxf.AddTextStyle(style) && ok;
    ok = dxf.EndTableType() && ok;

    ok = dxf.BeginTableType(CDxfFileWrite::kTabDimStyle) && ok;
    CDxfFileWrite::DimStyle dim;
    dim.strName = L"DIM1";
    dim.strArrowBlock = L"ClosedFilled";
    dim.strTextStyle = L"Style1";
    dim.nDimLineColor = 2;
    dim.dDimLineExtend = 0;
    dim.nExtLineColor = 2;
    dim.dExtLineExtend = 0.18;
    dim.dExtLineOffset = 0.0625;
    dim.dArrowSize = 0.18;
    dim.nTextColor = 3;
    dim.dTextHeight = 0.18;
    dim.nTextAbove = 1;
    dim.dTextGap = 0.09;
    ok = dxf.AddDimStyle(dim) && ok;
    ok = dxf.EndTableType() && ok;

    ok = dxf.EndSection() && ok;
}

}  // namespace

BOOL CRTKDoc::bExportDxfFile(const CString& path) {
    const CString target = kvrtk::strDocumentPath(path, L".dxf");
    CDxfFileWrite dxf;
    int ok = dxf.Create(target.GetString(), false);
    if (!ok) return FALSE;
    const kvexchange::GridUnit unit = kvexchange::InstalledGridUnit();
    if (!unit.bMetre()) ok = dxf.SetPlanUnit(unit.metres, unit.nDxfUnitsCode()) && ok;
    // A first section ahead of the tables, with the version, code page and
    // drawing unit only.
    ok = dxf.BeginSection(CDxfFileWrite::kSecHeader) && ok;
    ok = dxf.EndSection() && ok;
    WriteTables(ok, dxf);
    ok = dxf.BeginSection(CDxfFileWrite::kSecEntities) && ok;
    ok = dxf.SetCurrentTextStyle(L"Style1") && ok;
    if (m_pGPSPoints) m_pGPSPoints->vExportDxfFile(ok, dxf);
    if (m_pLines) m_pLines->vExportDxfFile(ok, dxf);
    if (m_pDraws) m_pDraws->vExportDxfFile(ok, dxf);
    ok = dxf.EndSection() && ok;
    // An entity the writer refused (a coordinate that is not a number) is
    // missing from an otherwise sound drawing: the file is kept and the
    // result says so.
    ok = dxf.Close() && ok;
    return ok ? TRUE : FALSE;
}
