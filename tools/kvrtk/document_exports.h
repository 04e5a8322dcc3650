// The whole-job documents of "kvrtk export" and "kvrtk import": the project
// file, the field-book report, KML and DXF. The point-list command calls these
// for the formats it does not write itself.
#pragma once
#include <string>

class CRTKDoc;

namespace kvtool {

enum class DocumentExport { Written, Failed, UnknownFormat };

// Writes the job as FORMAT ("project", "html", "kml" or "dxf") to `out`; the
// file's rules may change the extension, and finalPath names the file written.
// UnknownFormat for any other format, without touching any file.
DocumentExport ExportDocument(CRTKDoc& doc, const std::string& format, const std::string& out,
                              std::string& finalPath, std::string& error);

// Reads a project file into the job; false with the reason in error.
bool ImportProjectFile(CRTKDoc& doc, const std::string& path, std::string& error);

}  // namespace kvtool
