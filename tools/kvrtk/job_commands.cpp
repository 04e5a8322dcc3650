// kvrtk new | info | add-point | list | convert
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kvrtk/geometry.h"
#include "kvrtk/job.h"
#include "kvrtk/job_database.h"
#include "kvrtk/platform/datum/epsg_import.h"
#include "kvrtk/platform/datum/frame_shift.h"
#include "kvrtk/stakeout.h"
#include "tools/kvrtk/block_lines.h"
#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/field_text.h"
#include "tools/kvrtk/file_checks.h"
#include "tools/kvrtk/grid_unit.h"
#include "tools/kvrtk/job_access.h"

namespace kvtool {

namespace {

constexpr double kDeg = M_PI / 180.0;

// "UTM50N" / "UTM33S": a WGS 84 UTM zone, 1 to 60, written without blanks
// or leading zeros.
bool builtInSystem(const std::string& name, CDatumNew& system) {
    if (name.size() < 5 || name.size() > 6 || (name.compare(0, 3, "UTM") != 0 && name.compare(0, 3, "utm") != 0))
        return false;
    char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
    if (hemi != 'N' && hemi != 'S') return false;
    const std::string digits = name.substr(3, name.size() - 4);
    long zone = 0;
    if (digits[0] == '0' || !ParseCode(digits, 60, zone)) return false;
    CDatumBase* utm = CDatumBase::pCreate(28);
    utm->Hemisphere = hemi;
    utm->Utm_Override = 1;
    utm->Utm_Zone = static_cast<int>(zone);
    utm->dOLon = static_cast<double>(zone * 6 - 183) * kDeg;
    utm->dScale = 0.9996;
    utm->dE0 = 500000.0;
    utm->dN0 = hemi == 'S' ? 10000000.0 : 0.0;
    system.vSetDatumBase(utm);
    system.strName = CString::FromUtf8("WGS 84 / UTM zone " + std::to_string(zone) + hemi);
    return true;
}

// A conversion is trusted only when every step of it succeeded and the
// result converts back onto the input: a point outside the system's domain
// (the far pole of a polar grid, a grid value beyond the projection) fails
// one or the other instead of printing a number that means nothing.
//
// Converting back costs as much as converting, so it is made once per cell
// of the input (ClosureCells) where the conversion is smooth: a sample that
// closes within a thousandth of the tolerance vouches for the points of its
// cell. Each point still has its own conversion checked (every step
// succeeded, every value finite), and a cell whose sample closes less well,
// or that touches a pole, has every point converted back.
constexpr double kEarthRadius = 6371000.0;
constexpr double kClosure = 1e-3;  // metres
constexpr double kTrustedClosure = kClosure / 1000;

// The cells of the input already vouched for: 0.1 degree of latitude and
// longitude (or 10 km of grid), 10 km of height, at one observation epoch.
// One flat table probed linearly, kept at most half full: a look-up reads
// one or two neighbouring slots, which matters at a million lines.
class ClosureCells {
public:
    explicit ClosureCells(double cellSize) : m_cell(cellSize), m_slots(1024) {}
    // True when the cell of (a, b, h) at the current epoch has a sample that closed well.
    bool bTrusted(double a, double b, double h) const {
        const Key key = KeyOf(a, b, h);
        for (size_t i = SlotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
            const Key& slot = m_slots[i];
            if (!slot.used) return false;
            if (slot == key) return true;
        }
    }
    void vTrust(double a, double b, double h) {
        if (bTrusted(a, b, h)) return;
        if (2 * (m_count + 1) > m_slots.size()) vGrow();
        vPut(KeyOf(a, b, h));
        ++m_count;
    }

private:
    struct Key {
        long long a = 0, b = 0;
        long long h = 0;
        double epoch = 0;
        bool used = false;
        bool operator==(const Key&) const = default;
    };
    Key KeyOf(double a, double b, double h) const {
        return {static_cast<long long>(std::floor(a / m_cell)), static_cast<long long>(std::floor(b / m_cell)),
                static_cast<long long>(std::floor(h / 10000.0)), dGetObservationEpoch(), true};
    }
    size_t SlotOf(const Key& k) const {
        unsigned long long bits = 0;
        std::memcpy(&bits, &k.epoch, sizeof bits);
        unsigned long long x = static_cast<unsigned long long>(k.a) * 0x9E3779B97F4A7C15ull;
        x = (x ^ static_cast<unsigned long long>(k.b)) * 0xC2B2AE3D27D4EB4Full;
        x = (x ^ static_cast<unsigned long long>(k.h) ^ bits) * 0x165667B19E3779F9ull;
        return static_cast<size_t>(x >> 32) & (m_slots.size() - 1);
    }
    void vPut(const Key& key) {
        size_t i = SlotOf(key);
        while (m_slots[i].used) i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = key;
    }
    void vGrow() {
        std::vector<Key> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Key& k : old)
            if (k.used) vPut(k);
    }
    double m_cell;
    std::vector<Key> m_slots;  // a power of two
    size_t m_count = 0;
};

bool wgs84ToGrid(const BLH& in, XYH& out, ClosureCells& cells) {
    const unsigned long failures = nGetConvertFailures();
    CGPSPoint p;
    p.BLH84Set(in);
    const XYH r = p.XYHGet();
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.h)) return false;
    if (nGetConvertFailures() != failures) return false;
    const double degrees[2] = {in.B / kDeg, in.L / kDeg};
    const bool nearPole = std::fabs(degrees[0]) > 89.0;
    if (!nearPole && cells.bTrusted(degrees[0], degrees[1], in.H)) {
        out = r;
        return true;
    }
    CGPSPoint q;
    q.XYHSet(r);
    const BLH back = q.BLH84Get();
    if (nGetConvertFailures() != failures) return false;
    const double dn = (back.B - in.B) * kEarthRadius;
    const double de = std::remainder(back.L - in.L, 2 * M_PI) * std::cos(in.B) * kEarthRadius;
    const double across = std::hypot(dn, de), up = std::fabs(back.H - in.H);
    if (!(across <= kClosure && up <= kClosure)) return false;  // NaN included
    const double closure = std::max(across, up);
    if (closure <= kTrustedClosure && !nearPole) cells.vTrust(degrees[0], degrees[1], in.H);
    out = r;
    return true;
}

bool gridToWgs84(const XYH& in, BLH& out, ClosureCells& cells) {
    const unsigned long failures = nGetConvertFailures();
    CGPSPoint p;
    p.XYHSet(in);
    const BLH r = p.BLH84Get();
    if (!std::isfinite(r.B) || !std::isfinite(r.L) || !std::isfinite(r.H)) return false;
    if (nGetConvertFailures() != failures) return false;
    const bool nearPole = std::fabs(r.B) > 89.0 * kDeg;
    if (!nearPole && cells.bTrusted(in.x, in.y, in.h)) {
        out = r;
        return true;
    }
    CGPSPoint q;
    q.BLH84Set(r);
    const XYH back = q.XYHGet();
    if (nGetConvertFailures() != failures) return false;
    const double across = std::hypot(back.x - in.x, back.y - in.y), up = std::fabs(back.h - in.h);
    if (!(across <= kClosure && up <= kClosure)) return false;  // NaN included
    const double closure = std::max(across, up);
    if (closure <= kTrustedClosure && !nearPole) cells.vTrust(in.x, in.y, in.h);
    out = r;
    return true;
}

std::string systemSummary(CRTKDoc& doc) {
    CDatumNew* s = doc.m_pCurDatumNew;
    if (!s) return "(none)";
    std::ostringstream out;
    out << EscapeField(s->strName.ToUtf8()) << " (" << CString(CDatumBase::strGetTypeName(s->DatumType)).ToUtf8() << ", "
        << EscapeField(s->strElipName.ToUtf8()) << ", ";
    switch (s->uSevenPar) {
        case 0: out << "no datum transformation"; break;
        case 1: out << "3-parameter transformation"; break;
        default: out << "7-parameter transformation"; break;
    }
    out << ")";
    return out.str();
}

// ---- The receiver's frame, the site and the geoid of `new` ----

struct FrameOptions {
    EpsgFrame frame;
    bool haveFrame = false;
    std::string geoid;  // "egm96", a grid file, "none"; empty: not given
    bool haveGeoid = false;
};

// "EPSG:CODE[@EPOCH]" (the EPSG: prefix may be left out).
bool parseFrame(const std::string& text, EpsgFrame& frame) {
    std::string code = text.rfind("EPSG:", 0) == 0 ? text.substr(5) : text;
    const auto at = code.find('@');
    if (at != std::string::npos) {
        double epoch = 0;
        if (!ParseNumber(code.substr(at + 1), epoch) || !(epoch > 0 && epoch < 10000)) return false;
        frame.epoch = epoch;
        code.resize(at);
    }
    long value = 0;
    if (!ParseCode(code, std::numeric_limits<int>::max(), value)) return false;
    frame.frameCode = static_cast<int>(value);
    return true;
}

// "LAT,LON" in decimal degrees.
bool parseSite(const std::string& text, EpsgFrame& frame) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    double lat = 0, lon = 0;
    if (!ParseNumber(text.substr(0, comma), lat) || !ParseNumber(text.substr(comma + 1), lon)) return false;
    if (!(std::fabs(lat) <= 90.0) || !(std::fabs(lon) <= 180.0)) return false;
    frame.haveSite = true;
    frame.siteLat = lat;
    frame.siteLon = lon;
    return true;
}

// One frame, site or geoid option at args[i] (moving i past its value):
// 1 taken, 0 not one of these, -1 given wrongly (a usage error, said on stderr).
int takeFrameOption(const Args& args, size_t& i, FrameOptions& o) {
    const std::string& name = args[i];
    if (name != "--fix-frame" && name != "--site" && name != "--geoid") return 0;
    if (i + 1 >= args.size()) return -1;
    const std::string& value = args[++i];
    bool ok = false;
    if (name == "--fix-frame" && !o.haveFrame) {
        ok = parseFrame(value, o.frame);
        o.haveFrame = true;
        if (!ok) std::fprintf(stderr, "kvrtk: --fix-frame takes EPSG:CODE or EPSG:CODE@YEAR, not '%s'\n", EchoOf(value).c_str());
    } else if (name == "--site" && !o.frame.haveSite) {
        ok = parseSite(value, o.frame);
        if (!ok) std::fprintf(stderr, "kvrtk: --site takes LAT,LON in decimal degrees, not '%s'\n", EchoOf(value).c_str());
    } else if (name == "--geoid" && !o.haveGeoid) {
        ok = !value.empty();
        o.geoid = value;
        o.haveGeoid = true;
    }
    return ok ? 1 : -1;
}

// Sets the system's geoid file: egm96 (EGM96 from PROJ's data), none, or a
// grid file (a bare name is looked for where PROJ keeps its grids, a path is
// kept whole). False with the reason when the file cannot be read.
bool applyGeoid(const std::string& geoid, CDatumNew& system, std::string& error) {
    if (geoid == "none") {
        system.strEgmFile = CString();
        return true;
    }
    std::string file = geoid == "egm96" ? CEgmModule::strDefaultFile().ToUtf8() : geoid;
    if (file.find('/') != std::string::npos) {
        char* real = ::realpath(file.c_str(), nullptr);
        if (real) {
            file = real;
            std::free(real);
        }
    }
    system.strEgmFile = CString::FromUtf8(file);
    if (!system.InitGGFFile()) {
        error = "the geoid grid " + EchoOf(geoid) + " cannot be found or read";
        return false;
    }
    return true;
}

std::string frameSummary(const CDatumNew& s) {
    std::string text = s.Frame.strFrameName + " (" + s.Frame.strFrame + ")";
    if (s.Frame.dEpoch != 0) {
        std::ostringstream year;
        year << s.Frame.dEpoch;
        text += " at epoch " + year.str();
    }
    return EscapeField(text);
}

std::string geoidSummary(const CDatumNew& s) {
    if (s.strEgmFile.IsEmpty()) return "none (heights are ellipsoidal)";
    return EscapeField(s.strEgmFile.ToUtf8()) + " (heights are orthometric)";
}

// The job's datum transformation can run on this machine: every grid it
// names is where PROJ looks. False with the reason otherwise.
bool frameReady(const std::string& job, const CDatumNew* s, std::string& error) {
    if (!s || !s->Frame.bUsesOperation()) return true;
    const std::string missing = s->Frame.strMissingGrid();
    if (!missing.empty()) {
        error = job + ": the job's datum transformation needs the grid " + EchoOf(missing) +
                ", which PROJ cannot find on this machine (install it where PROJ looks for grids, or set PROJ_DATA)";
        return false;
    }
    double b = 0.7, l = 0.2, h = 0;
    if (!s->Frame.bToSystem(b, l, h, 0) && s->Frame.strGrids.empty()) {
        error = job + ": PROJ cannot run the job's datum transformation " + EchoOf(s->Frame.strDescription, 200);
        return false;
    }
    return true;
}

// Arguments of the form JOB.rpb [SWITCH]; false on anything else.
bool parseJobAndSwitch(const Args& args, const char* name, std::string& path, bool& on) {
    for (const auto& a : args) {
        if (a == name) {
            on = true;
        } else if (a.empty() || a[0] == '-' || !path.empty()) {
            return false;
        } else {
            path = a;
        }
    }
    return !path.empty();
}

// One listed point: name, code, then grid x y h or WGS 84 latitude, longitude,
// height, appended to `out`. False (nothing appended) when the point cannot
// be converted.
bool appendPointRow(std::string& out, const CPointArray& p, bool wgs84, const GridUnit& unit, const char* suffix) {
    const unsigned long failures = nGetConvertFailures();
    double v[3];
    if (wgs84) {
        BLH r = p.m_GPSPoint.BLH84Get();
        v[0] = r.B / kDeg;
        v[1] = r.L / kDeg;
        v[2] = r.H;
    } else {
        XYH r = p.m_GPSPoint.XYHGet();
        v[0] = unit.Show(r.x);
        v[1] = unit.Show(r.y);
        v[2] = r.h;
    }
    if (nGetConvertFailures() != failures || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        return false;
    const int places = wgs84 ? 11 : 4;
    out += EscapeField(p.m_strName.ToUtf8());
    out += '\t';
    out += EscapeField(p.m_strCode.ToUtf8());
    for (int i = 0; i < 3; ++i) {
        out += '\t';
        AppendFixed(out, v[i], i < 2 ? places : 4);
    }
    out += suffix;
    out += '\n';
    return true;
}

// The job's time zone from "--time-zone +HH:MM" (or -HH:MM, at most 14
// hours), else the offset of the machine's own zone now. `at` is the
// option's place in args (args.size() when absent). False on a bad value.
bool takeTimeZone(const Args& args, float& hours, std::size_t& at) {
    at = args.size();
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--time-zone") {
            if (at != args.size() || i + 1 >= args.size()) return false;
            at = i;
        }
    if (at == args.size()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        hours = static_cast<float>(local.tm_gmtoff) / 3600.0f;
        return true;
    }
    const std::string& v = args[at + 1];
    int hh = 0, mm = 0;
    if (v.size() != 6 || (v[0] != '+' && v[0] != '-') || v[3] != ':') return false;
    for (std::size_t k : {1, 2, 4, 5})
        if (v[k] < '0' || v[k] > '9') return false;
    hh = (v[1] - '0') * 10 + (v[2] - '0');
    mm = (v[4] - '0') * 10 + (v[5] - '0');
    if (hh > 14 || mm > 59 || (hh == 14 && mm > 0)) return false;
    hours = static_cast<float>(hh * 60 + mm) / 60.0f * (v[0] == '-' ? -1.0f : 1.0f);
    return true;
}


// The fields of a line separated by blanks (space, tab, CR, LF, VT, FF) as a
// stream's >> reads them; at most `max` are stored, and the count returned
// says max + 1 when there are more.
int SplitBlanks(std::string_view line, std::string_view* field, int max) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int count = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (count == max) return max + 1;
        field[count++] = line.substr(start, i - start);
    }
    return count;
}

// The answers of `convert`: three numbers a line, collected in a block and
// written when it is full, when flushed, and on a terminal after each line.
class ConvertOutput {
public:
    ConvertOutput() : m_terminal(::isatty(STDOUT_FILENO) != 0) { m_text.reserve(kBlock + 256); }
    ~ConvertOutput() { Flush(); }
    ConvertOutput(const ConvertOutput&) = delete;
    ConvertOutput& operator=(const ConvertOutput&) = delete;

    // "A B H": a and b with `decimals` decimals, h with six.
    void Line(double a, double b, int decimals, double h) {
        AppendFixed(m_text, a, decimals);
        m_text += ' ';
        AppendFixed(m_text, b, decimals);
        m_text += ' ';
        AppendFixed(m_text, h, 6);
        EndLine();
    }
    void EndLine() {
        m_text += '\n';
        if (m_terminal || m_text.size() >= kBlock) Flush();
    }
    void Flush() {
        if (!m_text.empty()) std::fwrite(m_text.data(), 1, m_text.size(), stdout);
        m_text.clear();
        std::fflush(stdout);
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::string m_text;
    bool m_terminal;
};

}  // namespace

int RunNew(const Args& args) {
    const Command& cmd = CommandNamed("new");
    std::string path, epsg, systemName;
    bool noDatumShift = false, haveEpsg = false, haveSystem = false;
    float zoneHours = 0.0f;
    std::size_t zoneAt = 0;
    if (!takeTimeZone(args, zoneHours, zoneAt)) {
        std::fprintf(stderr, "kvrtk: --time-zone takes an offset from UTC as +HH:MM or -HH:MM, at most 14 hours\n");
        return Usage(cmd);
    }
    FrameOptions frameOptions;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i == zoneAt) { ++i; continue; }  // --time-zone and its value
        if (const int taken = takeFrameOption(args, i, frameOptions)) {
            if (taken < 0) return Usage(cmd);
        } else if (args[i] == "--epsg" && i + 1 < args.size() && !haveEpsg) {
            epsg = args[++i];
            haveEpsg = true;
        } else if (args[i] == "--system" && i + 1 < args.size() && !haveSystem) {
            systemName = args[++i];
            haveSystem = true;
        } else if (args[i] == "--no-datum-shift") {
            noDatumShift = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return Usage(cmd);
        } else if (path.empty()) {
            path = args[i];
        } else {
            return Usage(cmd);
        }
    }
    if (path.empty() || (haveEpsg && haveSystem) || (noDatumShift && !haveEpsg)) return Usage(cmd);
    if (frameOptions.frame.bGiven() && !haveEpsg) return Usage(cmd);  // the frame is PROJ's: --epsg only

    CDatumNew system;
    std::string error;
    if (haveEpsg) {
        std::string digits = epsg.rfind("EPSG:", 0) == 0 ? epsg.substr(5) : epsg;
        long code = 0;
        if (!ParseCode(digits, std::numeric_limits<int>::max(), code)) {
            std::fprintf(stderr, "kvrtk: --epsg takes a positive whole number, not '%s'\n", EchoOf(epsg).c_str());
            return 2;
        }
        EpsgImport info;
        if (!bSystemFromEpsgInFrame(static_cast<int>(code), noDatumShift, frameOptions.frame, system, info, error))
            return Fail(error);
        std::printf("coordinate system: %s (%s)\n", info.name.c_str(), info.method.c_str());
        std::printf("area of use: %s to %s east, %s to %s north\n", Fixed(info.area[0], 2).c_str(),
                    Fixed(info.area[2], 2).c_str(), Fixed(info.area[1], 2).c_str(), Fixed(info.area[3], 2).c_str());
        if (!info.frame.empty()) std::printf("receiver's frame: %s\n", info.frame.c_str());
        std::printf("datum transformation: %s\n", info.transform.c_str());
        if (!info.note.empty()) std::printf("note: %s\n", info.note.c_str());
        if (info.unitFactor != 1.0) std::printf("grid unit: %s (%.15g m); x and y are read and shown in it\n", info.unit.c_str(), info.unitFactor);
        if (!info.vertical.empty()) std::printf("heights: %s\n", info.vertical.c_str());
    } else if (haveSystem) {
        if (!builtInSystem(systemName, system)) {
            CRTKDoc lookup;
            lookup.IniteMulitDatum();
            CDatumNew* found = nullptr;
            for (int i = 0; i < lookup.MultiDatum_Size(); ++i) {
                if (lookup.MultiDatum_Get(i)->strName == CString::FromUtf8(systemName)) found = lookup.MultiDatum_Get(i);
            }
            if (!found)
                return Fail("no coordinate system named '" + EchoOf(systemName) +
                            "' (give UTMzzN/UTMzzS or a name from NewDatums.ini)");
            system = *found;
        }
    }
    vSetTimeZone(zoneHours);
    if (frameOptions.haveGeoid) {
        if (!applyGeoid(frameOptions.geoid, system, error)) return Fail(error);
        std::printf("geoid: %s\n", geoidSummary(system).c_str());
    }
    auto doc = CreateJob(path, system, error);
    if (!doc) return Fail(error);
    std::printf("created %s\n", path.c_str());
    return 0;
}

int RunInfo(const Args& args) {
    if (args.size() != 1) return Usage(CommandNamed("info"));
    std::string error;
    // The counts come from the database; the points themselves stay there.
    auto doc = OpenJob(args[0], error, JobUse::ReadWithoutRows);
    if (!doc) return Fail(error);
    CJobDatabase::DbRowCounts counts;
    try {
        CJobDatabase::DataBase_Check_Rows();
        counts = CJobDatabase::DataBase_Count_Rows();
    } catch (CppSQLite3Exception& e) {
        return Fail(args[0] + ": the job database " + JobFilesOf(args[0]).database + " cannot be read: " + DatabaseReason(e.errorMessage()));
    }
    std::printf("job: %s\n", args[0].c_str());
    std::printf("archive version: %d\n", doc->m_nArchiveVersion);
    std::printf("database version: %.2f\n", doc->m_dDbVersion);
    std::printf("coordinate system: %s\n", systemSummary(*doc).c_str());
    std::printf("time zone: %s\n", strGetTimeZoneIndex().ToUtf8().c_str());
    if (const CDatumNew* s = doc->m_pCurDatumNew) {
        std::printf("receiver's frame: %s\n", frameSummary(*s).c_str());
        if (!s->Frame.strDescription.empty())
            std::printf("datum transformation: %s\n", EscapeField(s->Frame.strDescription).c_str());
        std::printf("geoid: %s\n", geoidSummary(*s).c_str());
        std::string missing;
        if (!frameReady(args[0], s, missing)) std::printf("warning: %s\n", missing.c_str());
    }
    const GridUnit unit = GridUnitOf(*doc);
    if (!unit.bMetre()) std::printf("grid unit: %s\n", unit.Describe().c_str());
    if (doc->m_pCurDatumNew && !doc->m_pCurDatumNew->strVertName.IsEmpty())
        std::printf("heights: %s (geoid grid %s)\n", EscapeField(doc->m_pCurDatumNew->strVertName.ToUtf8()).c_str(),
                    EscapeField(doc->m_pCurDatumNew->strEgmFile.ToUtf8()).c_str());
    std::printf("point groups: %lld\n", counts.groups);
    std::printf("points: %lld\n", counts.shownPoints);
    std::printf("stake points: %lld\n", counts.stakePoints);
    std::printf("lines: %d\n", static_cast<int>(doc->m_pLines->GetSize()));
    std::printf("calibration pairs: %d\n", doc->m_pPointCheck->nGetPairCount());
    if (!doc->m_strDescription.IsEmpty()) std::printf("description: %s\n", EscapeField(doc->m_strDescription.ToUtf8()).c_str());
    if (!doc->m_strOperator.IsEmpty()) std::printf("operator: %s\n", EscapeField(doc->m_strOperator.ToUtf8()).c_str());
    return 0;
}

int RunAddPoint(const Args& args) {
    const Command& cmd = CommandNamed("add-point");
    std::vector<std::string> pos;
    std::string code;
    bool stake = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--code" && i + 1 < args.size()) {
            code = args[++i];
        } else if (args[i] == "--stake") {
            stake = true;
        } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
            return Usage(cmd);
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.size() != 5) return Usage(cmd);
    double x, y, h;
    if (!ParseNumber(pos[2], x) || !ParseNumber(pos[3], y) || !ParseNumber(pos[4], h)) {
        std::fprintf(stderr, "kvrtk: X, Y and H must be numbers\n");
        return 2;
    }
    std::string error;
    JobWriteLock lock;  // held until the point is stored
    if (!lock.Take(pos[0], error)) return Fail(error);
    // The point's row is found and written in the database; the job's other
    // points stay there, so a job of any size takes a point at once.
    auto doc = OpenJob(pos[0], error, JobUse::ChangeWithoutRows);
    if (!doc) return Fail(error);
    try {
        CJobDatabase::DataBase_Check_Rows();  // a damaged job is refused as a loading open refuses it
    } catch (CppSQLite3Exception& e) {
        return Fail(pos[0] + ": the job database " + JobFilesOf(pos[0]).database + " cannot be read: " + DatabaseReason(e.errorMessage()));
    }
    const GridUnit unit = GridUnitOf(*doc);
    CGPSPoint position;
    position.XYHSet(XYH(unit.Keep(x), unit.Keep(y), h));
    CPointArray point(position, CPointArray::kNormalKeyed, CString::FromUtf8(pos[1]), CString::FromUtf8(code));
    // The point and the archive change together (ChangeJob): a failure of
    // either leaves the job as it was.
    const bool stored = ChangeJob(*doc, pos[0], [&](std::string& why) {
        bool replaced = false;
        const bool ok = stake ? CPointTables::Db_AddOrReplaceStakePt(point, replaced)
                              : CPointTables::Db_AddOrReplaceGroupPt(point, replaced);
        if (!ok) {
            why = pos[0] + ": the job database refused the point";
            return false;
        }
        if (!stake) doc->m_strLastPtName = point.m_strName;
        return true;
    }, error);
    if (!stored) return Fail(error);
    std::printf("%s %s\n", stake ? "stake point" : "point", pos[1].c_str());
    return 0;
}

int RunList(const Args& args) {
    std::string path;
    bool wgs84 = false;
    if (!parseJobAndSwitch(args, "--wgs84", path, wgs84)) return Usage(CommandNamed("list"));
    std::string error;
    // The rows are read one at a time from the database, group by group as
    // the point library holds them, and only the columns that are printed:
    // a job of any size lists in little memory.
    auto doc = OpenJob(path, error, JobUse::ReadWithoutRows);
    if (!doc) return Fail(error);
    IPointRowStore* store = kvGetPointRowStore();
    if (!store) return Fail(path + ": the job database is not open");
    bool failed = false;
    const GridUnit unit = GridUnitOf(*doc);
    std::string out;
    auto row = [&](const CPointArray& p, const char* suffix) {
        if (appendPointRow(out, p, wgs84, unit, suffix)) {
            if (out.size() >= (1 << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
            return true;
        }
        // What is listed so far comes before the message.
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
        std::fflush(stdout);
        std::fprintf(stderr, "kvrtk: point %s: its coordinates cannot be converted\n",
                     EchoOf(p.m_strName.ToUtf8()).c_str());
        failed = true;
        return true;
    };
    constexpr unsigned kPrinted = IPointRowStore::kRowName | IPointRowStore::kRowCode | IPointRowStore::kRowPosition;
    CGPSPoints& points = *doc->m_pGPSPoints;
    try {
        CJobDatabase::DataBase_Check_Rows();
        const std::vector<int> bases = CJobDatabase::DataBase_Base_Numbers();
        for (INT_PTR g = 0; g < points.GetGroupCount() && g < static_cast<INT_PTR>(bases.size()); ++g) {
            CGPSPointArray* group = points.GetGroup(g);
            XYH previous;
            group->m_RefPt.bComShiftPar(&previous);
            store->bReadGroupRows(bases[static_cast<size_t>(g)], kPrinted, true, [&](CPointArray& p) { return row(p, ""); });
            SetShiftPar(previous);
        }
        store->bReadStakeRows(kPrinted, [&](CPointArray& p) { return row(p, "\tstake"); });
    } catch (CppSQLite3Exception& e) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        return Fail(path + ": the job database " + JobFilesOf(path).database + " cannot be read: " + DatabaseReason(e.errorMessage()));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return failed ? 1 : 0;
}

int RunConvert(const Args& args) {
    std::string path;
    bool inverse = false;
    double allEpoch = 0;  // --epoch: the epoch of every line without its own
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--inverse" && !inverse) {
            inverse = true;
        } else if (args[i] == "--epoch" && i + 1 < args.size() && allEpoch == 0) {
            if (!ParseNumber(args[++i], allEpoch) || !(allEpoch > 0 && allEpoch < 10000))
                return Usage(CommandNamed("convert"));
        } else if (args[i].empty() || args[i][0] == '-' || !path.empty()) {
            return Usage(CommandNamed("convert"));
        } else {
            path = args[i];
        }
    }
    if (path.empty()) return Usage(CommandNamed("convert"));
    std::string error;
    auto doc = OpenJob(path, error, JobUse::ReadWithoutRows);  // only the coordinate system is needed
    if (!doc) return Fail(error);
    // A datum transformation that cannot run here converts nothing rather
    // than something else.
    if (!frameReady(path, doc->m_pCurDatumNew, error)) return Fail(error);
    const GridUnit unit = GridUnitOf(*doc);
    // The answers are written in blocks; they are flushed before each read
    // that may wait for input, before each message on stderr (so the two
    // streams keep their order) and after every line on a terminal.
    ConvertOutput out;
    ClosureCells cells(inverse ? 10000.0 : 0.1);
    BlockLines lines(STDIN_FILENO, [&out] { out.Flush(); });
    std::string_view line;
    long lineNo = 0;
    bool failed = false;
    bool tooLong = false;
    while (lines.Next(line, tooLong)) {
        ++lineNo;
        if (tooLong) {
            out.Flush();
            std::fprintf(stderr, "kvrtk: line %ld: longer than %d characters\n", lineNo, CStdioFileCe::kMaxLineLength);
            out.EndLine();  // one line out for each line in
            failed = true;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view field[5];
        const int fields = SplitBlanks(line, field, 5);
        double v[3];
        double epoch = allEpoch;
        bool ok = fields >= 3 && fields <= 4 && ParseNumber(field[0], v[0]) && ParseNumber(field[1], v[1]) &&
                  ParseNumber(field[2], v[2]);
        if (ok && fields == 4) ok = ParseNumber(field[3], epoch) && epoch > 0 && epoch < 10000;
        // Numbers that cannot be a place on the globe, said as such.
        const char* beyond = nullptr;
        if (ok && !inverse && std::fabs(v[0]) > 90.0) beyond = "the latitude lies beyond 90 degrees";
        if (ok && !inverse && !beyond && std::fabs(v[1]) > 360.0) beyond = "the longitude lies beyond 360 degrees";
        if (beyond) ok = false;
        const double previousEpoch = SetObservationEpoch(epoch);
        if (ok) {
            if (!inverse) {
                XYH r;
                ok = wgs84ToGrid(BLH(v[0] * kDeg, v[1] * kDeg, v[2]), r, cells);
                if (ok) out.Line(unit.Show(r.x), unit.Show(r.y), 6, r.h);
            } else {
                BLH r;
                ok = gridToWgs84(XYH(unit.Keep(v[0]), unit.Keep(v[1]), v[2]), r, cells);
                if (ok) out.Line(r.B / kDeg, r.L / kDeg, 11, r.H);
            }
            if (!ok) {
                out.Flush();
                std::fprintf(stderr, "kvrtk: line %ld: \"%s\" lies outside what the job's coordinate system can convert\n",
                             lineNo, EchoOf(std::string(line)).c_str());
            }
        } else if (beyond) {
            out.Flush();
            std::fprintf(stderr, "kvrtk: line %ld: %s: \"%s\"\n", lineNo, beyond, EchoOf(std::string(line)).c_str());
        } else {
            out.Flush();
            std::fprintf(stderr, "kvrtk: line %ld: expected three numbers and an optional epoch%s, got \"%s\"\n",
                         lineNo, inverse ? " (x y h [year])" : " (latitude longitude height [year])",
                         EchoOf(std::string(line)).c_str());
        }
        SetObservationEpoch(previousEpoch);
        if (!ok) {
            out.EndLine();  // one line out for each line in
            failed = true;
        }
    }
    out.Flush();
    return failed ? 1 : 0;
}

}  // namespace kvtool
