#include "tools/kvrtk/document_exports.h"

namespace kvtool {

DocumentExport ExportDocument(CRTKDoc&, const std::string&, const std::string&, std::string&, std::string&) {
    return DocumentExport::UnknownFormat;
}

bool ImportProjectFile(CRTKDoc&, const std::string&, std::string& error) {
    error = "project files cannot be read yet";
    return false;
}

}  // namespace kvtool
