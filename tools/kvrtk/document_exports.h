// The whole-job documents of "kvrtk export" and "kvrtk import": the project
// file, the field-book report, KML and DXF. The point-list command calls these
// for the formats it does not write itself.
#pragma once
#include <functional>
#include <string>

#include "kvrtk/exchange/point_lists.h"
#include "kvrtk/platform/mfc/cstring.h"

class CRTKDoc;

namespace kvtool {

// The name every export writes: OUT as given when its file name has an
// extension ("list.txt", "site.KML"), otherwise OUT with the format's own
// extension (`extension`, with the dot) added. A dot that starts the file
// name (".hidden") or lies in a folder name ("v1.2/out") makes no extension.
std::string ExportFileName(const std::string& out, const wchar_t* extension);

// Runs a library writer so that its file ends up under exactly `path`. The
// library's writers add their own extension `extension` to a name that does
// not end in it; for such a name the writer writes a hidden file beside the
// target, which then replaces the target in one rename. A null `extension`
// is a writer that writes the name as given. `write` is false when nothing
// was written; the target is then untouched.
bool WriteUnderName(const std::string& path, const wchar_t* extension, const std::function<bool(const CString&)>& write);

enum class DocumentExport { Written, Failed, UnknownFormat };

// Writes the job as FORMAT ("project", "html", "kml" or "dxf") to the file
// that ExportFileName gives for `out`; finalPath names it. With `rows` (a job
// opened without its point rows) the KML reads its records from them.
// UnknownFormat for any other format, without touching any file.
DocumentExport ExportDocument(CRTKDoc& doc, const std::string& format, const std::string& out,
                              std::string& finalPath, std::string& error,
                              const kvexchange::StoredRows* rows = nullptr);

// Reads a project file into the job; false with the reason in error.
bool ImportProjectFile(CRTKDoc& doc, const std::string& path, std::string& error);

}  // namespace kvtool
