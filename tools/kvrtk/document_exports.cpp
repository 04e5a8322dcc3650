// The whole-job documents of "kvrtk export" and "kvrtk import --project".
// The library shows an import's reasons as message boxes; here they are
// collected and become the one-line reason of the command.
#include "tools/kvrtk/document_exports.h"

#include "kvrtk/exchange_documents.h"
#include "kvrtk/job.h"
#include "kvrtk/platform/mfc/file.h"
#include "kvrtk/platform/win/win.h"

namespace kvtool {

namespace {

struct DocumentKind {
    const char* format;
    const wchar_t* extension;  // appended unless present; null: the name as given
    BOOL (CRTKDoc::*write)(const CString&);
    const char* what;
};

const DocumentKind kKinds[] = {
    {"project", L".rpt", &CRTKDoc::bExportPrjFile, "project file"},
    {"html", nullptr, &CRTKDoc::bExport_Html, "field-book report"},
    {"kml", L".kml", &CRTKDoc::bExportKmlFile, "KML file"},
    {"dxf", L".dxf", &CRTKDoc::bExportDxfFile, "DXF drawing"},
};

// Collects the message boxes shown while it lives, instead of printing them.
class MessageCollector {
public:
    MessageCollector()
        : m_previous(kvSetMessageSink([this](const CString& text, const CString&, UINT) {
              if (m_first.empty()) m_first = text.ToUtf8();
              return IDOK;
          })) {}
    ~MessageCollector() { kvSetMessageSink(m_previous); }
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;
    const std::string& first() const { return m_first; }

private:
    std::string m_first;
    KvMessageSink m_previous;
};

}  // namespace

DocumentExport ExportDocument(CRTKDoc& doc, const std::string& format, const std::string& out,
                              std::string& finalPath, std::string& error) {
    for (const DocumentKind& kind : kKinds) {
        if (format != kind.format) continue;
        const CString path = CString::FromUtf8(out);
        finalPath = (kind.extension ? kvrtk::strDocumentPath(path, kind.extension) : path).ToUtf8();
        if (out.empty() || !(doc.*kind.write)(path)) {
            error = std::string("cannot write the ") + kind.what + " " + finalPath;
            return DocumentExport::Failed;
        }
        return DocumentExport::Written;
    }
    return DocumentExport::UnknownFormat;
}

bool ImportProjectFile(CRTKDoc& doc, const std::string& path, std::string& error) {
    const CString file = CString::FromUtf8(path);
    if (!kvFileExists(file)) {
        error = "no project file " + path;
        return false;
    }
    MessageCollector messages;
    if (doc.bImportPrjFile(file)) return true;
    error = "cannot read the project file " + path + ": " +
            (messages.first().empty() ? std::string("not a project file of this controller's language and version")
                                      : messages.first());
    return false;
}

}  // namespace kvtool
