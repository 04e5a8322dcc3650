// Geoid grids in the GTX layout: a 40-byte big-endian header (south-west
// latitude and longitude, latitude and longitude steps in degrees, rows,
// columns) followed by rows x columns big-endian 32-bit floats, rows from
// south to north, columns from west to east. Global grids wrap in longitude.
#include "kvrtk/platform/datum/egm.h"

#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "kvrtk/platform/datum/datum_internal.h"
#include "kvrtk/platform/datum/datumstate.h"

CEgmModule::~CEgmModule() { kvdatum::ForgetEgm(this); }

struct CEgmModule::Grid {
    double lat0 = 0, lon0 = 0, dlat = 0, dlon = 0;
    int rows = 0, cols = 0;
    bool global = false;
    std::vector<float> values;

    // Value at a node; NaN for a missing value (the GTX marker -88.8888).
    double At(int r, int c) const {
        const float v = values[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
        return (std::isfinite(v) && std::fabs(v + 88.8888f) > 1e-3f) ? v : NAN;
    }
};

namespace {

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

double BigEndianDouble(const unsigned char* p) {
    const uint64_t v = (uint64_t(BigEndian32(p)) << 32) | BigEndian32(p + 4);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

std::shared_ptr<const CEgmModule::Grid> ReadGrid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    unsigned char head[40];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return nullptr;
    auto g = std::make_shared<CEgmModule::Grid>();
    g->lat0 = BigEndianDouble(head);
    g->lon0 = BigEndianDouble(head + 8);
    g->dlat = BigEndianDouble(head + 16);
    g->dlon = BigEndianDouble(head + 24);
    g->rows = static_cast<int32_t>(BigEndian32(head + 32));
    g->cols = static_cast<int32_t>(BigEndian32(head + 36));
    if (!(g->dlat > 0) || !(g->dlon > 0) || g->rows < 2 || g->cols < 2 || g->rows > 100000 || g->cols > 100000 ||
        !std::isfinite(g->lat0) || !std::isfinite(g->lon0))
        return nullptr;
    const size_t n = static_cast<size_t>(g->rows) * static_cast<size_t>(g->cols);
    std::vector<unsigned char> raw(n * 4);
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) return nullptr;
    g->values.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = BigEndian32(&raw[i * 4]);
        std::memcpy(&g->values[i], &v, sizeof(float));
    }
    g->global = std::fabs(g->cols * g->dlon - 360.0) < 1e-6 * g->dlon || g->cols * g->dlon > 360.0;
    return g;
}

std::string Utf8(const CString& s) { return s.ToUtf8(); }

bool Exists(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return static_cast<bool>(f);
}

// The folders in which PROJ itself looks for grids, in its order: the
// user's writable PROJ folder, then PROJ_DATA (or the older PROJ_LIB) when
// set, else PROJ's installed data folder. PROJ reports them as one list
// separated like PATH.
std::vector<std::string> ProjSearchPaths() {
    std::vector<std::string> dirs;
    const PJ_INFO info = proj_info();
    const std::string list = info.searchpath ? info.searchpath : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) dirs.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

// The grid file for a name: a path is taken as given; a bare name is looked
// for in the program folder and then where PROJ looks for its grids. Empty
// when it is nowhere.
std::string Locate(const CString& file) {
    std::string name = Utf8(file);
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find('/') != std::string::npos) return Exists(name) ? name : std::string();
    const std::string prog = Utf8(strGetExeFilePath()) + "/" + name;
    if (Exists(prog)) return prog;
    for (const std::string& dir : ProjSearchPaths()) {
        const std::string p = dir + "/" + name;
        if (Exists(p)) return p;
    }
    return std::string();
}

std::map<std::string, std::shared_ptr<const CEgmModule::Grid>>& Cache() {
    static std::map<std::string, std::shared_ptr<const CEgmModule::Grid>> cache;
    return cache;
}

}  // namespace

BOOL CEgmModule::bLoad(const CString& file) {
    vUnload();
    const std::string path = Locate(file);
    if (path.empty()) return FALSE;
    auto& cache = Cache();
    auto it = cache.find(path);
    if (it == cache.end()) {
        auto g = ReadGrid(path);
        if (!g) return FALSE;
        it = cache.emplace(path, std::move(g)).first;
    }
    m_grid = it->second;
    m_file = file;
    return TRUE;
}

void CEgmModule::vUnload() {
    m_grid.reset();
    m_file.Empty();
}

// Bilinear interpolation between the four surrounding nodes.
BOOL CEgmModule::bGetUndulation(double B, double L, double& N) const {
    if (!m_grid || !std::isfinite(B) || !std::isfinite(L)) return FALSE;
    const Grid& g = *m_grid;
    const double lat = B / kvdatum::kDeg;
    double lon = L / kvdatum::kDeg;
    if (lat < -90.0 - 1e-9 || lat > 90.0 + 1e-9) return FALSE;
    double fr = (lat - g.lat0) / g.dlat;
    if (g.global) {
        lon = std::fmod(lon - g.lon0, 360.0);
        if (lon < 0) lon += 360.0;
        lon += g.lon0;
    }
    double fc = (lon - g.lon0) / g.dlon;
    if (fr < -1e-9 || fr > g.rows - 1 + 1e-9) return FALSE;
    if (fr < 0) fr = 0;
    if (fr > g.rows - 1) fr = g.rows - 1;
    int r0 = static_cast<int>(std::floor(fr));
    if (r0 >= g.rows - 1) r0 = g.rows - 2;
    const double tr = fr - r0;
    int c0, c1;
    double tc;
    if (g.global) {
        c0 = static_cast<int>(std::floor(fc));
        tc = fc - c0;
        c0 = ((c0 % g.cols) + g.cols) % g.cols;
        c1 = (c0 + 1) % g.cols;
    } else {
        if (fc < -1e-9 || fc > g.cols - 1 + 1e-9) return FALSE;
        if (fc < 0) fc = 0;
        c0 = static_cast<int>(std::floor(fc));
        if (c0 >= g.cols - 1) c0 = g.cols - 2;
        tc = fc - c0;
        c1 = c0 + 1;
    }
    const double v00 = g.At(r0, c0), v01 = g.At(r0, c1), v10 = g.At(r0 + 1, c0), v11 = g.At(r0 + 1, c1);
    const double n = (1 - tr) * ((1 - tc) * v00 + tc * v01) + tr * ((1 - tc) * v10 + tc * v11);
    if (!std::isfinite(n)) return FALSE;
    N = n;
    return TRUE;
}
