// Point lists out: the grid layouts, the geodetic and Earth-centred lists,
// the WGS-84 list and the power-line list. Each is written through
// CStdioFileCe, whose target is replaced only when the file is complete; the
// writers say whether it was. Grid north and east are written in the unit of
// the system that converts the points (grid_unit.h); heights in metres.
#include <cstdarg>
#include <exception>
#include <string>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/exchange/grid_unit.h"
#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/exchange_documents.h"
#include "kvrtk/model/points.h"
#include "kvrtk/model/point_row_store.h"
#include "exchange/export_text.h"
#include "exchange/point_list_files.h"
#include "kvrtk/support/progress.h"

namespace {

void Write(CStdioFileCe& file, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    file.WriteString(text);
}

// A list file that is given up unless the writer gets to close it: an
// exception from the row store half-way leaves the target as it was.
class Abandoned {
public:
    explicit Abandoned(CStdioFileCe& file) : m_file(file), m_exceptions(std::uncaught_exceptions()) {}
    ~Abandoned() {
        if (std::uncaught_exceptions() > m_exceptions) m_file.Abandon();
    }
    Abandoned(const Abandoned&) = delete;
    Abandoned& operator=(const Abandoned&) = delete;

private:
    CStdioFileCe& m_file;
    int m_exceptions;
};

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
void ForEachGridPoint(const CGPSPoints& library, Visit visit, const kvexchange::StoredRows* rows = nullptr) {
    kvexchange::vForEachShownPoint(library, rows, [&](CGPSPointArray& group, CPointArray& point) {
        XYH xyh;
        if (group.bXYHGet(&point, xyh)) visit(point, xyh);
        return true;
    });
}

}  // namespace

namespace kvexchange {

void vForEachShownPoint(const CGPSPoints& library, const StoredRows* rows,
                        const std::function<bool(CGPSPointArray&, CPointArray&)>& visit) {
    vForEachPoint(library, rows, true, visit);
}

void vForEachPoint(const CGPSPoints& library, const StoredRows* rows, bool shownOnly,
                   const std::function<bool(CGPSPointArray&, CPointArray&)>& visit) {
    CProgressCounter progress(kvprogress::kWritingPoints);
    if (!rows) {
        bool more = true;
        ForEachPoint(library, [&](CGPSPointArray& group, CPointArray& point) {
            if (more && (!shownOnly || point.bShowPoint())) more = visit(group, point);
            progress.vStep();
        });
        return;
    }
    constexpr unsigned kParts = IPointRowStore::kRowName | IPointRowStore::kRowCode | IPointRowStore::kRowPosition;
    bool more = true;
    for (INT_PTR g = 0; more && g < library.GetGroupCount() && g < static_cast<INT_PTR>(rows->baseNumbers.size()); ++g) {
        CGPSPointArray* group = library.GetGroup(g);
        if (!group) continue;
        rows->store->bReadGroupRows(rows->baseNumbers[static_cast<size_t>(g)], kParts, shownOnly, [&](CPointArray& point) {
            more = visit(*group, point);
            progress.vStep();
            return more;
        });
    }
}

BOOL bWritePtFile(const CGPSPoints& points, const CString& path, int kind, const CString& systemName,
                  const StoredRows* rows) {
    if (kind < 0 || kind > 3) return FALSE;
    CStdioFileCe file;
    if (!file.Open(path, L"wt")) return FALSE;
    // The receiver's frame the WGS-84 columns are in, when it is another one.
    const kvrtk::FixFrameText fixFrame = kvrtk::FixFrameOfInstalledSystem();
    const CString frame = fixFrame.bWgs84 ? CString(L"WGS84") : fixFrame.strName;
    switch (kind) {
    case 0: Write(file, L"NO.,\tName,\tCode,\tLAT.,\tLONG.,\tHeight(%s)", frame.GetString()); break;
    case 1: Write(file, L"NO.,\tName,\tCode,\tLAT.,\tLONG.,\tHeight(%s)", systemName.GetString()); break;
    case 2: Write(file, L"NO,\tName,\tCode,\tNorth,\tEast,\tHeight(%s)", systemName.GetString()); break;
    default: Write(file, L"NO.,\tName,\tCode,\tX,\tY,\tZ(%s)", frame.GetString()); break;
    }
    file.WriteString(L"\n");
    int number = 0;
    std::wstring line;
    const GridUnit unit = InstalledGridUnit();
    const Abandoned abandoned(file);  // a failing read leaves the target as it was
    vForEachShownPoint(points, rows, [&](CGPSPointArray& group, CPointArray& point) {
        // "N,\tname,\tcode,\t" and three fields: the angle texts and the
        // height, or three numbers, each with three decimals.
        double v[3] = {0, 0, 0};
        if (kind == 0 || kind == 1) {
            BLH blh;
            if (!(kind == 0 ? group.bBLH84Get(&point, blh) : group.bBLHGet(&point, blh))) return true;
            v[0] = blh.B, v[1] = blh.L, v[2] = blh.H;
        } else if (kind == 2) {
            XYH xyh;
            if (!group.bXYHGet(&point, xyh)) return true;
            v[0] = unit.Show(xyh.x), v[1] = unit.Show(xyh.y), v[2] = xyh.h;
        } else {
            XYZ xyz;
            if (!group.bXYZ84Get(&point, xyz)) return true;
            v[0] = xyz.X, v[1] = xyz.Y, v[2] = xyz.Z;
        }
        line.clear();
        vAppendInt(line, number++);
        line += L",\t";
        line += point.m_strName.str();
        line += L",\t";
        line += point.m_strCode.str();
        line += L",\t";
        if (kind <= 1) {
            vAppendLatitudeText(line, v[0]);
            line += L",\t";
            vAppendLongitudeText(line, v[1]);
        } else {
            vAppendFixed(line, v[0], 3);
            line += L",\t";
            vAppendFixed(line, v[1], 3);
        }
        line += L",\t";
        vAppendFixed(line, v[2], 3);
        line += L'\n';
        file.WriteString(line.c_str());
        return true;
    });
    return file.Close();
}

BOOL bWriteLocalPtFile(const CGPSPoints& points, const CString& path, int layout, const StoredRows* rows) {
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
    const Abandoned abandoned(file);  // a failing read leaves the target as it was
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
    }, rows);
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
