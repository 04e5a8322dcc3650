// Grid values at the command line: a job keeps its grid coordinates in
// metres; a job whose coordinate system measures in another unit (US survey
// feet, international feet, Clarke's links ...) reads and shows its x and y
// in that unit. Heights stay in metres. Every command edge that reads or
// prints grid x, y goes through here.
#pragma once
#include <string>

class CRTKDoc;

namespace kvtool {

struct GridUnit {
    std::string name = "metre";
    double metres = 1.0;  // metres per unit

    bool bMetre() const { return metres == 1.0; }
    // A grid value kept in metres as the user reads it, and back.
    double Show(double metresValue) const { return metresValue / metres; }
    double Keep(double userValue) const { return userValue * metres; }
    // "US survey foot (0.304800609601219 m)", or "metre".
    std::string Describe() const;
};

// The unit of the job's installed coordinate system.
GridUnit GridUnitOf(const CRTKDoc& doc);

}  // namespace kvtool
