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

// One row of the table of whole-job formats, giving the format word, the extension ExportFileName
// appends, the document's writer and the wording used in the failure message.
struct DocumentKind {
    const char* format;
    const wchar_t* extension;
    // A pointer to a CRTKDoc member function, called below as (doc.*kind.write)(path).
    BOOL (CRTKDoc::*write)(const CString&);
    const char* what;
};

// ExportDocument searches these rows in order for the format word; anything not listed gives
// UnknownFormat.
const DocumentKind kKinds[] = {
    {"project", L".rpt", &CRTKDoc::bExportPrjFile, "project file"},
    {"html", L".html", &CRTKDoc::bExport_Html, "field-book report"},
    {"kml", L".kml", &CRTKDoc::bExportKmlFile, "KML file"},
    {"dxf", L".dxf", &CRTKDoc::bExportDxfFile, "DXF drawing"},
};

// Collects the message boxes shown while it lives, instead of printing them.
class MessageCollector {
public:
    // Installs a sink that captures this and keeps the previously installed sink, which
    // kvSetMessageSink returns; nested collectors therefore restore in reverse order.
    MessageCollector()
        : m_previous(kvSetMessageSink([this](const CString& text, const CString&, UINT) {
              // Only the first message is kept, because the import's failure reason is taken from
              // it.
              if (m_first.empty()) m_first = text.ToUtf8();
              // Each box is answered with IDOK, so the library continues without waiting for a
              // user.
              return IDOK;
          })) {}
    ~MessageCollector() { kvSetMessageSink(m_previous); }
    // Copying is deleted because the sink lambda holds this, and each copy's destructor would
    // restore the previous sink once more.
    MessageCollector(const MessageCollector&) = delete;
    MessageCollector& operator=(const MessageCollector&) = delete;
    const std::string& first() const { return m_first; }

private:
    std::string m_first;
    KvMessageSink m_previous;
};

}  // namespace

// Finds the last separator of either kind, then looks for a dot after it: "dir\\site.kml" has its
// slash at 3 and its dot at 8, so it is returned unchanged.
std::string ExportFileName(const std::string& out, const wchar_t* extension) {
    const size_t slash = out.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = out.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > start;
    // The extension is only appended, never compared with the format's own, so "list.txt" written
    // as KML stays "list.txt".
    return hasExtension ? out : out + CString(extension).ToUtf8();
}

bool WriteUnderName(const std::string& path, const wchar_t* extension,
                    const std::function<bool(const CString&)>& write) {
    const CString target = CString::FromUtf8(path);
    // No staging is needed when the writer keeps the name as given, or when the target already
    // ends in the extension the writer would add.
    if (extension == nullptr || kvHasExtension(target, extension)) return write(target);
    // The placeholder reserves a unique name; the writer's file is that name
    // with its extension.
    const CString folder = kvFolderOf(target);
    // The placeholder is created in the target's folder, with a prefix of a dot, the target's file
    // name and another dot; for "out/site" that prefix is "out/.site.".
    const CString placeholder =
        kvCreateTempFile((folder.IsEmpty() ? CString() : folder + L"/") + L"." + kvFileNameOf(target) + L".");
    if (placeholder.IsEmpty()) return false;
    // The staged name is the one the writer produces when it adds its extension to the placeholder
    // name.
    const CString staged = placeholder + extension;
    // Success needs all three steps in order: the writer reports success, the staged file exists,
    // and the rename over the target succeeds.
    const bool ok = write(staged) && GetFileAttributesW(staged) != INVALID_FILE_ATTRIBUTES &&
                    MoveFileExW(staged, target, MOVEFILE_REPLACE_EXISTING);
    // The staged file is removed after any failure, and the placeholder is removed in every case,
    // so no hidden file is left beside the target.
    if (!ok) DeleteFileW(staged);
    DeleteFileW(placeholder);
    return ok;
}

DocumentExport ExportDocument(CRTKDoc& doc, const std::string& format, const std::string& out,
                              std::string& finalPath, std::string& error, const kvexchange::StoredRows* rows) {
    for (const DocumentKind& kind : kKinds) {
        if (format != kind.format) continue;
        // finalPath is set before writing so the caller can name the file even when the write
        // fails.
        finalPath = ExportFileName(out, kind.extension);
        // The KML takes its records from the rows when the job was opened without them.
        auto write = [&](const CString& path) {
            // This branch applies only to KML; when it is taken, the records are read from the
            // stored rows by the exchange writer instead of the document's member.
            if (kind.write == &CRTKDoc::bExportKmlFile && rows && doc.m_pGPSPoints)
                return kvexchange::bWriteKmlFile(*doc.m_pGPSPoints, path, rows) != FALSE;
            return (doc.*kind.write)(path) != FALSE;
        };
        // An empty OUT fails before the writer is run, because the || stops there.
        if (out.empty() || !WriteUnderName(finalPath, kind.extension, write)) {
            error = std::string("cannot write the ") + kind.what + " " + finalPath;
            return DocumentExport::Failed;
        }
        return DocumentExport::Written;
    }
    // Reached only when no row matched; finalPath and error are left untouched.
    return DocumentExport::UnknownFormat;
}

bool ImportProjectFile(CRTKDoc& doc, const std::string& path, std::string& error) {
    const CString file = CString::FromUtf8(path);
    // A missing file gets its own message and never reaches the library's reader.
    if (!kvFileExists(file)) {
        error = "no project file " + path;
        return false;
    }
    // The collector is alive across bImportPrjFile, so the boxes it shows are captured, and it
    // restores the previous sink when this function returns.
    MessageCollector messages;
    if (doc.bImportPrjFile(file)) return true;
    error = "cannot read the project file " + path + ": " +
            (messages.first().empty() ? std::string("not a project file of this controller's language and version")
                                      : messages.first());
    return false;
}

}  // namespace kvtool
