// Builds a new-form coordinate system from a projected system of PROJ's
// database: its projection method and parameters, its ellipsoid and, where
// PROJ knows one, its 3- or 7-parameter transformation to WGS 84.
#pragma once
#include <string>

class CDatumNew;

namespace kvtool {

struct EpsgImport {
    std::string name;        // the system's name in PROJ's database
    std::string method;      // the projection method's name
    std::string transform;   // what was done about the datum: "none (WGS 84)", "3-parameter", ...
};

// FALSE with a one-line reason in error when the code is unknown, is not a
// projected system, uses a unit other than the metre, or a projection method
// that the datum library does not have.
bool SystemFromEpsg(int code, CDatumNew& system, EpsgImport& info, std::string& error);

}  // namespace kvtool
