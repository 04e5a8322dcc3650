// kvrtk options: shows and sets the job's survey option records (topo, rapid,
// observed control, continuous), the defaults that `kvrtk survey` works with.
// Each field is printed as "METHOD FIELD VALUE", the form the command takes
// to set it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvrtk/job.h"
#include "kvrtk/options.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/field_text.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

// One field of an option record.
struct Field {
    // The record group a field belongs to. Lookups match method and name together, so a name such
    // as h-precision recurs under several methods.
    const char* method;
    const char* name;
    // The kind chooses both the text form in ValueText and the parsing in ReadValue: whole
    // numbers, decimals printed through Fixed, or on/off words.
    enum Kind { kInt, kMetres, kFlag } kind;
    // Inclusive bounds, tested by ReadValue for kInt and kMetres. Flags ignore them and accept
    // only the on/off words.
    double lo, hi;  // accepted range (kInt, kMetres)
    const char* meaning;
    // get and set reach the record through a CRTKDoc member pointer, so both need a document whose
    // option records are present.
    std::function<double(const CRTKDoc&)> get;
    std::function<void(CRTKDoc&, double)> set;
};

// Exposes one bit of a flags byte as 1.0 or 0.0, so flags share the double-valued get of the other
// kinds.
template <class Record>
std::function<double(const CRTKDoc&)> Bit(Record* CRTKDoc::*record, BYTE Record::*flags, BYTE bit) {
    return [=](const CRTKDoc& d) { return ((d.*record)->*flags & bit) ? 1.0 : 0.0; };
}
template <class Record>
std::function<void(CRTKDoc&, double)> SetBit(Record* CRTKDoc::*record, BYTE Record::*flags, BYTE bit) {
    // Any nonzero value sets the bit and zero clears it; the other bits are left alone. For
    // example, flags 0b0101 with bit 0b0010 turned on become 0b0111.
    return [=](CRTKDoc& d, double on) {
        BYTE& f = (d.*record)->*flags;
        // The cast back to BYTE is needed because | and ~ promote to int, and ~bit carries high
        // bits that the cast drops.
        f = static_cast<BYTE>(on != 0.0 ? (f | bit) : (f & ~bit));
    };
}
// Works for any arithmetic member. Set casts back with static_cast<T>, which truncates for integer
// members, so ReadValue refuses fractions for kInt before this runs.
template <class Record, class T>
std::function<double(const CRTKDoc&)> Get(Record* CRTKDoc::*record, T Record::*member) {
    return [=](const CRTKDoc& d) { return static_cast<double>((d.*record)->*member); };
}
template <class Record, class T>
std::function<void(CRTKDoc&, double)> Set(Record* CRTKDoc::*record, T Record::*member) {
    return [=](CRTKDoc& d, double v) { (d.*record)->*member = static_cast<T>(v); };
}

// Built once, on the first call, as a function-local static. Its order is the order of Show,
// HelpText and the search in FieldNamed.
const std::vector<Field>& Fields() {
    using D = CRTKDoc;
    static const std::vector<Field> fields = {
            {"topo", "step", Field::kInt, -1000, 1000, "auto point step size (names counted up by it)",
             Get(&D::m_pTopoOption, &CTopoOption::m_nAutoStep), Set(&D::m_pTopoOption, &CTopoOption::m_nAutoStep)},
            {"topo", "time", Field::kInt, 0, 86400, "occupation time (s); 0: the step as an epoch count",
             Get(&D::m_pTopoOption, &CTopoOption::m_nOccupyTime), Set(&D::m_pTopoOption, &CTopoOption::m_nOccupyTime)},
            {"topo", "h-precision", Field::kMetres, 1e-4, 1000, "horizontal precision limit (m)",
             Get(&D::m_pTopoOption, &CTopoOption::m_dHPrecision), Set(&D::m_pTopoOption, &CTopoOption::m_dHPrecision)},
            {"topo", "v-precision", Field::kMetres, 1e-4, 1000, "vertical precision limit (m)",
             Get(&D::m_pTopoOption, &CTopoOption::m_dVPrecision), Set(&D::m_pTopoOption, &CTopoOption::m_dVPrecision)},
            {"topo", "auto-save", Field::kFlag, 0, 1, "store without asking",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kAutoSave),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kAutoSave)},
            {"topo", "save-error", Field::kFlag, 0, 1, "store the precision",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveError),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveError)},
            {"topo", "save-time", Field::kFlag, 0, 1, "store the GPS time",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveTime),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveTime)},
            {"topo", "save-pdop", Field::kFlag, 0, 1, "store the PDOP",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSavePDOP),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSavePDOP)},
            {"topo", "save-satellites", Field::kFlag, 0, 1, "store the satellites and elevation mask",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveSatElev),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveSatElev)},
            {"topo", "offset-warning", Field::kFlag, 0, 1, "warn of an offset",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kOffsetWarning),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kOffsetWarning)},
            {"topo", "fixed-only", Field::kFlag, 0, 1, "count only RTK fixed epochs (topo, control, continuous)",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveFix),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSaveFix)},
            {"topo", "same-name", Field::kFlag, 0, 1, "store beside a point of the same name instead of refusing",
             Bit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSameName),
             SetBit(&D::m_pTopoOption, &CTopoOption::m_bySaveFlags, CTopoOption::kSameName)},
            {"rapid", "h-precision", Field::kMetres, 1e-4, 1000, "horizontal precision limit (m)",
             Get(&D::m_pRapidOption, &CRapidOption::m_dHPrecision), Set(&D::m_pRapidOption, &CRapidOption::m_dHPrecision)},
            {"rapid", "v-precision", Field::kMetres, 1e-4, 1000, "vertical precision limit (m)",
             Get(&D::m_pRapidOption, &CRapidOption::m_dVPrecision), Set(&D::m_pRapidOption, &CRapidOption::m_dVPrecision)},
            {"control", "epochs", Field::kInt, 1, 1000000, "number of observations",
             Get(&D::m_pObsCtrlOption, &CObsCtrlOption::m_nObsCount), Set(&D::m_pObsCtrlOption, &CObsCtrlOption::m_nObsCount)},
            {"control", "h-precision", Field::kMetres, 1e-4, 1000, "horizontal precision limit (m)",
             Get(&D::m_pObsCtrlOption, &CObsCtrlOption::m_dHPrecision),
             Set(&D::m_pObsCtrlOption, &CObsCtrlOption::m_dHPrecision)},
            {"control", "v-precision", Field::kMetres, 1e-4, 1000, "vertical precision limit (m)",
             Get(&D::m_pObsCtrlOption, &CObsCtrlOption::m_dVPrecision),
             Set(&D::m_pObsCtrlOption, &CObsCtrlOption::m_dVPrecision)},
            {"control", "auto-save", Field::kFlag, 0, 1, "store without asking",
             Bit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kAutoSave),
             SetBit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kAutoSave)},
            {"control", "save-error", Field::kFlag, 0, 1, "store the precision",
             Bit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSaveError),
             SetBit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSaveError)},
            {"control", "save-time", Field::kFlag, 0, 1, "store the GPS time",
             Bit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSaveTime),
             SetBit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSaveTime)},
            {"control", "save-pdop", Field::kFlag, 0, 1, "store the PDOP",
             Bit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSavePDOP),
             SetBit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSavePDOP)},
            {"control", "save-satellites", Field::kFlag, 0, 1, "store the satellites and elevation mask",
             Bit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSaveSatElev),
             SetBit(&D::m_pObsCtrlOption, &CObsCtrlOption::m_bySaveFlags, CObsCtrlOption::kSaveSatElev)},
            {"continuous", "h-tolerance", Field::kMetres, 0, 1000, "horizontal spacing of the points (m; 0: none)",
             Get(&D::m_pContOption, &CContOption::m_dHTolerance), Set(&D::m_pContOption, &CContOption::m_dHTolerance)},
            {"continuous", "v-tolerance", Field::kMetres, 0, 1000, "vertical spacing of the points (m; 0: none)",
             Get(&D::m_pContOption, &CContOption::m_dVTolerance), Set(&D::m_pContOption, &CContOption::m_dVTolerance)},
    };
    return fields;
}

// Linear search of the table. Returns nullptr for an unknown method or for a name that the method
// does not have.
const Field* FieldNamed(const std::string& method, const std::string& name) {
    for (const Field& f : Fields())
        if (method == f.method && name == f.name) return &f;
    return nullptr;
}

// A method is known when at least one field carries it, so the table alone defines which METHOD
// words are accepted.
bool bMethod(const std::string& method) {
    for (const Field& f : Fields())
        if (method == f.method) return true;
    return false;
}

std::string ValueText(const Field& f, double v) {
    if (f.kind == Field::kFlag) return v != 0.0 ? "on" : "off";
    // Whole fields print through long, so 86400 gives "86400".
    if (f.kind == Field::kInt) return std::to_string(static_cast<long>(v));
    return Fixed(v, 3);
}

// The value of a field from its text; false with the reason.
bool ReadValue(const Field& f, const std::string& text, double& v, std::string& why) {
    if (f.kind == Field::kFlag) {
        // Flag words are matched exactly, so "On" or "yes" falls through to the refusal.
        if (text == "on" || text == "true" || text == "1") return v = 1.0, true;
        if (text == "off" || text == "false" || text == "0") return v = 0.0, true;
        why = "expected on or off";
        return false;
    }
    char range[96];
    // The range text for the refusal uses %g. Control epochs give "a whole number from 1 to
    // 1e+06"; a precision field gives "a number from 0.0001 to 1000".
    std::snprintf(range, sizeof range, "%s from %g to %g", f.kind == Field::kInt ? "a whole number" : "a number",
                  f.lo, f.hi);
    // Bounds are inclusive, and a fraction is refused for kInt: topo time "2.5" fails while "0"
    // and "86400" pass. A text that ParseNumber rejects gets the same message.
    if (!ParseNumber(text, v) || v < f.lo || v > f.hi || (f.kind == Field::kInt && v != std::floor(v))) {
        why = std::string("expected ") + range;
        return false;
    }
    // 0 lies inside the step's -1000 to 1000 range, so it has to be refused by name here.
    if (f.kind == Field::kInt && std::string(f.name) == "step" && v == 0) {
        why = "expected a step other than 0";
        return false;
    }
    return true;
}

// An empty method prints every field. RunOptions uses this both for showing and to echo the record
// after a save.
void Show(const CRTKDoc& doc, const std::string& method) {
    for (const Field& f : Fields())
        if (method.empty() || method == f.method)
            std::printf("%s %s %s\n", f.method, f.name, ValueText(f, f.get(doc)).c_str());
}

int RunOptions(const Args& args) {
    const Command& cmd = CommandNamed("options");
    // The first argument must be the job, so a leading option such as --help goes to Usage.
    if (args.empty() || args[0].rfind("--", 0) == 0) return Usage(cmd);
    const std::string& job = args[0];
    const std::string method = args.size() > 1 ? args[1] : "";
    // An unknown method is a usage error, not a failure, and it is refused before the job is
    // opened.
    if (!method.empty() && !bMethod(method)) return Usage(cmd);
    // After the method, the arguments must come in FIELD VALUE pairs. Four or six arguments pass;
    // three or five are a usage error.
    if (args.size() > 2 && args.size() % 2 != 0) return Usage(cmd);
    std::string error;
    // Showing only reads: the job is opened without rows and without taking the write lock.
    if (args.size() <= 2) {
        std::unique_ptr<CRTKDoc> doc = OpenJob(job, error, JobUse::ReadWithoutRows);
        if (!doc) return Fail(error);
        Show(*doc, method);
        return 0;
    }
    // Every pair is read before the job is touched.
    struct Change {
        const Field* field;
        double value;
    };
    std::vector<Change> changes;
    // Pairs are parsed in order. A field named twice gives two changes, and the later value wins
    // when they are applied.
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        const Field* f = FieldNamed(method, args[i]);
        // Field names are looked up only within the method given, so topo's step cannot be set
        // under control.
        if (!f) return Fail(method + ": no field named \"" + EchoOf(args[i]) + "\" (see kvrtk options --help)");
        double v = 0;
        std::string why;
        if (!ReadValue(*f, args[i + 1], v, why))
            return Fail(method + " " + f->name + ": \"" + EchoOf(args[i + 1]) + "\": " + why);
        changes.push_back({f, v});
    }
    // The lock is taken before the job is opened for change, so the document changed below is the
    // one read while holding the lock.
    JobWriteLock lock;
    if (!lock.Take(job, error)) return Fail(error);
    std::unique_ptr<CRTKDoc> doc = OpenJob(job, error, JobUse::ChangeWithoutRows);
    if (!doc) return Fail(error);
    // Changes are made to the in-memory document only; nothing reaches the job until ChangeJob.
    for (const Change& c : changes) c.field->set(*doc, c.value);
    // Tested on the combined result, so setting one tolerance to 0 while the other is already 0 is
    // refused as well. Returning here skips ChangeJob.
    if (doc->m_pContOption->m_dHTolerance <= 0.0 && doc->m_pContOption->m_dVTolerance <= 0.0)
        return Fail("continuous: the horizontal and the vertical tolerance cannot both be 0; the job is unchanged");
    // On success, Show prints the fields of the document that was just saved.
    if (!ChangeJob(*doc, job, [](std::string&) { return true; }, error)) return Fail(error);
    Show(*doc, method);
    return 0;
}

// The help lists the table itself, so adding a Field to Fields also documents it.
std::string HelpText() {
    std::string text =
            "Shows the job's survey options (all of them, or those of one method), or sets fields\n"
            "of one method and saves the job (under its write lock). Each line printed is\n"
            "\"METHOD FIELD VALUE\", the form this command takes. The fields:\n";
    for (const Field& f : Fields()) {
        char line[200];
        // The 10- and 16-character columns fit the longest method, continuous, and the longest
        // name, save-satellites.
        std::snprintf(line, sizeof line, "  %-10s %-16s %s\n", f.method, f.name, f.meaning);
        text += line;
    }
    text += "Flags take on or off. A bad field or value changes nothing (exit status 1).";
    return text;
}

// Built before the registration below (same file, defined first).
const std::string kHelp = HelpText();
// The registration keeps kHelp.c_str(), a pointer into kHelp, so kHelp must stay unchanged for the
// whole run.
const CommandRegistration reg({"options", "kvrtk options JOB.rpb [METHOD [FIELD VALUE]...]", kHelp.c_str(), RunOptions,
                               166});

}  // namespace

}  // namespace kvtool
