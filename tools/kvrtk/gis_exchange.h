// The GIS and CAD exchange of "kvrtk import" and "kvrtk export": named-column
// lists, LandXML points and CAD design drawings in; GeoPackage, GeoJSON and
// LandXML out. The import and export commands hand these their options.
#pragma once
#include <string>
#include <vector>

#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/document_exports.h"

class CRTKDoc;
class CPointArray;
class CLineArray;

namespace kvtool {

// When the import's arguments ask for a named-column list (--columns), a
// LandXML file (--landxml) or a design drawing (--design with a .dxf), runs
// that import, sets `status` and returns true; otherwise false.
bool RunExchangeImport(const Args& args, int& status);

// Stores stake points (a same-named one is updated) and lines with the
// archive, inside one database transaction: false with the reason, and the
// job as it was, when any of it fails.
bool StoreDesign(CRTKDoc& doc, const std::vector<CPointArray>& stakes, const std::vector<CLineArray>& lines,
                 std::string& error);

// The formats written here.
bool IsGisExportFormat(const std::string& format);
DocumentExport ExportGisDocument(CRTKDoc& doc, const std::string& format, const std::string& out,
                                 std::string& finalPath, std::string& error);

}  // namespace kvtool
