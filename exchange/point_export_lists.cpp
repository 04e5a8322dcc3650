// Point lists out: the grid layouts, the geodetic and Earth-centred lists,
// the WGS-84 list and the power-line list. Each is written through
// CStdioFileCe, whose target is replaced only when the file is complete; the
// writers say whether it was. Grid north and east are written in the unit of
// the system that converts the points (grid_unit.h); heights in metres.
#include <cstdarg>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/model/points.h"
#include "exchange/export_text.h"
#include "exchange/point_list_files.h"

namespace {

void Write(CStdioFileCe& file, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    file.WriteString(text);
}

// Calls visit(group, point) for every record of the library, group by group
// in list order, hidden records included.
template <class Visit>
void ForEachPoint(const CGPSPoints& library, Visit visit) {
    for (INT_PTR g = 0; g < library.GetGroupCount(); ++g) {
        CGPSPointArray* group = library.GetGroup(g);
        if (!group) continue;
        for (INT_PTR i = 0; i < group->GetSize(); ++i) {
            if (CPointArray* point = group->GetAt(i)) visit(*group, *point);
        }
    }
}

// Calls visit(point, xyh) for every shown point with a grid position.
template <class Visit>
void ForEachGridPoint(const CGPSPoints& library, Visit visit) {
    ForEachPoint(library, [&](CGPSPointArray& group, CPointArray& point) {
        XYH xyh;
        if (point.bShowPoint() && group.bXYHGet(&point, xyh)) visit(point, xyh);
    });
}

}  // namespace

namespace kvexchange {

BOOL bWritePtFile(const CGPSPoints& points, const CString& path, int kind, const CString& systemName) {
    if (kind < 0 || kind > 3) return FALSE;
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    switch (kind) {
    case 0: file.WriteString(L"NO.,\tName,\tCode,\tLAT.,\tLONG.,\tHeight(WGS84)"); break;
    case 1: Write(file, L"NO.,\tName,\tCode,\tLAT.,\tLONG.,\tHeight(%s)", systemName.GetString()); break;
    case 2: Write(file, L"NO,\tName,\tCode,\tNorth,\tEast,\tHeight(%s)", systemName.GetString()); break;
    default: file.WriteString(L"NO.,\tName,\tCode,\tX,\tY,\tZ(WGS84)"); break;
    }
    file.WriteString(L"\n");
    int number = 0;
    const GridUnit unit = InstalledGridUnit();
    ForEachPoint(points, [&](CGPSPointArray& group, CPointArray& point) {
        if (!point.bShowPoint()) return;
        CString coordinates;
        if (kind == 0 || kind == 1) {
            BLH blh;
            if (!(kind == 0 ? group.bBLH84Get(&point, blh) : group.bBLHGet(&point, blh))) return;
            coordinates.Format(L"%s,\t%s,\t%.03f", kvexchange::strLatitudeText(blh.B).GetString(),
                               kvexchange::strLongitudeText(blh.L).GetString(), blh.H);
        } else if (kind == 2) {
            XYH xyh;
            if (!group.bXYHGet(&point, xyh)) return;
            coordinates.Format(L"%.03f,\t%.03f,\t%.03f", unit.Show(xyh.x), unit.Show(xyh.y), xyh.h);
        } else {
            XYZ xyz;
            if (!group.bXYZ84Get(&point, xyz)) return;
            coordinates.Format(L"%.03f,\t%.03f,\t%.03f", xyz.X, xyz.Y, xyz.Z);
        }
        Write(file, L"%d,\t%s,\t%s,\t%s\n", number++, point.m_strName.GetString(), point.m_strCode.GetString(),
              coordinates.GetString());
    });
    return file.Close();
}

BOOL bWriteLocalPtFile(const CGPSPoints& points, const CString& path, int layout) {
    if (!bIsGridLayout(layout)) return FALSE;
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    // Field order and separator of each layout: N, E, H as 'n', 'e', 'h',
    // name 'p', code 'c'; layout 0 is name, code, E, N, H with the fixed
    // feature code for a missing one.
    static const struct {
        const char* fields;
        wchar_t separator;
    } kLayouts[16] = {
        {"pcenh", L','}, {"pcneh", L','}, {"pcneh", L'\t'}, {"pcenh", L','}, {"pcenh", L'\t'}, {"pneh", L','},
        {"pneh", L'\t'}, {"penh", L','}, {"penh", L'\t'}, {"nehp", L','}, {"nehp", L'\t'}, {"enhp", L','},
        {"enhp", L'\t'}, {"", L','}, {"penhc", L'\t'}, {"pnehc", L'\t'},
    };
    const auto& form = kLayouts[layout];
    const GridUnit unit = InstalledGridUnit();
    std::wstring line;
    ForEachGridPoint(points, [&](CPointArray& point, const XYH& p) {
        line.clear();
        for (const char* f = form.fields; *f; ++f) {
            if (f != form.fields) line += form.separator;
            switch (*f) {
            case 'p': line += point.m_strName.str(); break;
            case 'c':
                // Office software reads a missing code in layout 0 as the fixed feature code 132100.
                if (layout == 0 && (point.m_strCode.IsEmpty() || point.m_strCode == L"?"))
                    line += L"132100";
                else
                    line += point.m_strCode.str();
                break;
            case 'n': vAppendFixed(line, unit.Show(p.x), 3); break;
            case 'e': vAppendFixed(line, unit.Show(p.y), 3); break;
            default: vAppendFixed(line, p.h, 3); break;
            }
        }
        line += L'\n';
        file.WriteString(line.c_str());
    });
    return file.Close();
}

BOOL bWrite84PtFile(const CGPSPoints& points, const CString& path, BOOL tab) {
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    const wchar_t* format = tab ? L"%s,\t%s,\t%s,\t%.03f\n" : L"%s,%s,%s,%.03f\n";
    ForEachPoint(points, [&](CGPSPointArray& group, CPointArray& point) {
        BLH blh;
        if (!point.bShowPoint() || !bIsMeasuredType(point.uGetPointype()) || !group.bBLH84Get(&point, blh)) return;
        Write(file, format, point.m_strName.GetString(), strLatitudeText(blh.B).GetString(),
              strLongitudeText(blh.L).GetString(), blh.H);
    });
    return file.Close();
}

BOOL bWritePowerFile(const CGPSPoints& points, const CString& path) {
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    const GridUnit unit = InstalledGridUnit();
    ForEachGridPoint(points, [&](CPointArray& point, const XYH& p) {
        if (!bIsPowerCode(point.m_strCode)) return;
        Write(file, L"%.3f,%.3f,%.3f,%s", unit.Show(p.x), unit.Show(p.y), p.h, point.m_strName.GetString());
        if (const stDHProp* prop = point.pGetDHProp()) {
            // A base value of 100 is the default and is left empty.
            CString base;
            if (prop->fBase != 100.0f) base.Format(L"%.3f", kvexchange::dFloatValue(prop->fBase));
            static const wchar_t* const kSoil[] = {L"耕土", L"砂土", L"岩石", L"泥水", L"粉土", L"耕土有水", L"砂土有水"};
            const wchar_t* soil = prop->nType < 7 ? kSoil[prop->nType] : L"";
            Write(file, L",%s,%s,%s", base.GetString(), soil, prop->strNote.GetString());
        }
        file.WriteString(L"\n");
    });
    return file.Close();
}

}  // namespace kvexchange

void CGPSPoints::vExportPtFile(const CString& path, int kind, const CString& systemName) {
    kvexchange::bWritePtFile(*this, path, kind, systemName);
}

void CGPSPoints::vExportLocalPTFile(const CString& path, int layout) {
    kvexchange::bWriteLocalPtFile(*this, path, layout);
}

void CGPSPoints::vExport84PtFile(const CString& path, BOOL tab) { kvexchange::bWrite84PtFile(*this, path, tab); }

void CGPSPoints::vExportPowerFile(const CString& path) { kvexchange::bWritePowerFile(*this, path); }
