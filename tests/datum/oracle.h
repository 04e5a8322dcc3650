// Outside oracles for the datum tests: PROJ's cct and GeographicLib's tools,
// run once per batch of points as separate processes.
#pragma once
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace datumtest {

using Triple = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

inline std::string WriteTriples(const kvtest::TempDir& dir, const std::string& name,
                                const std::vector<Triple>& in) {
    std::string text;
    char buf[160];
    for (const Triple& t : in) {
        std::snprintf(buf, sizeof buf, "%.15f %.15f %.15f\n", t[0], t[1], t[2]);
        text += buf;
    }
    const std::string path = dir.native(name);
    kvtest::WriteFileBytes(path, text);
    return path;
}

inline std::vector<Triple> ParseTriples(const std::string& out) {
    std::vector<Triple> r;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        Triple t{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &t[0], &t[1], &t[2]) == 3) r.push_back(t);
    }
    return r;
}

// cct with the given operation on triples (degrees for angular input).
inline std::vector<Triple> Cct(const std::string& operation, const std::vector<Triple>& in, bool inverse = false) {
    kvtest::TempDir dir;
    const std::string path = WriteTriples(dir, "in.txt", in);
    int status = 0;
    const std::string out =
        kvtest::RunCommand("cct -d 12 " + std::string(inverse ? "-I " : "") + operation + " " + path + " 2>&1", &status);
    return status == 0 ? ParseTriples(out) : std::vector<Triple>();
}

// GeographicLib's TransverseMercatorProj (exact): input latitude, longitude
// (degrees); output easting from the central meridian, northing from the equator.
inline std::vector<Triple> TmProj(double lon0, double k0, const std::vector<Triple>& in) {
    kvtest::TempDir dir;
    std::string text;
    char buf[160];
    for (const Triple& t : in) {
        std::snprintf(buf, sizeof buf, "%.15f %.15f\n", t[0], t[1]);
        text += buf;
    }
    const std::string path = dir.native("in.txt");
    kvtest::WriteFileBytes(path, text);
    std::snprintf(buf, sizeof buf, "TransverseMercatorProj -p 9 -l %.15g -k %.15g -e 6378137 1/298.257223563 --input-file ",
                  lon0, k0);
    int status = 0;
    const std::string out = kvtest::RunCommand(buf + path + " 2>&1", &status);
    return status == 0 ? ParseTriples(out) : std::vector<Triple>();
}

// GeographicLib's CartConvert, Earth-centred to geodetic on WGS-84: input
// X Y Z (metres); output latitude, longitude (degrees), height (metres).
inline std::vector<Triple> CartConvertReverse(const std::vector<Triple>& in) {
    kvtest::TempDir dir;
    const std::string path = WriteTriples(dir, "in.txt", in);
    int status = 0;
    const std::string out = kvtest::RunCommand("CartConvert -r -p 9 --input-file " + path + " 2>&1", &status);
    return status == 0 ? ParseTriples(out) : std::vector<Triple>();
}

// A deterministic spread of n points over a latitude/longitude box (degrees).
inline std::vector<Triple> Spread(double lat0, double lat1, double lon0, double lon1, int n, double h = 0) {
    std::vector<Triple> r;
    const int side = 1 + static_cast<int>(std::sqrt(static_cast<double>(n)));
    for (int i = 0; i < n; ++i) {
        const double u = ((i % side) + 0.5) / side;
        const double v = ((i / side) + 0.5) / side;
        r.push_back({lat0 + (lat1 - lat0) * v, lon0 + (lon1 - lon0) * u, h});
    }
    return r;
}

}  // namespace datumtest
