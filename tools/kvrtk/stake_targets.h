// The stakeout targets of "kvrtk stake": each one wraps the guidance window
// that the field application would show for it and reads back, after every
// fix, the numbers the surveyor sees.
#pragma once
#include <memory>
#include <string>

#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/stakeout/stake_guidance.h"

class CRTKDoc;

namespace kvtool {

// What the window computed for one fix (its guidance value, the azimuth
// brought into [0, 2π)), and how the command reports it.
struct StakeGuidance : KvStakeGuidance {
    const char* view = "map";  // "map", "close" or "far"
    std::string line;          // the line the guidance refers to, empty for a point
};

class StakeTarget {
public:
    virtual ~StakeTarget() = default;
    // Feeds one grid position to the window; false when the window has no
    // guidance for it (no line could be chosen).
    virtual bool bProcess(const XYH& pos, StakeGuidance& out) = 0;
    // Writes the window's present picture as a PNG; false when it could not.
    virtual bool bSavePicture(const std::string& path) = 0;
    // Name stored as the code of a staked point (the point or line staked).
    virtual std::string strCode() const = 0;
    // First line of the report: what is staked.
    virtual std::string strDescribe() const = 0;
};

// Target choices from the command line.
struct StakeTargetChoice {
    enum Kind { kNone, kPoint, kLine, kNearestLine, kRefLine, kQuakeLine } kind = kNone;
    std::string name;        // point, line, or quake-line file
    std::string second;      // second reference point
    bool hasStation = false, hasOffset = false;
    double station = 0.0, offset = 0.0;
    int width = 320, height = 240;
};

// Builds the target in the open job; null with the reason in error when the
// target does not exist or cannot be staked (a line of zero length,
// coincident reference points, an unreadable quake-line file).
std::unique_ptr<StakeTarget> MakeStakeTarget(CRTKDoc& doc, const StakeTargetChoice& choice, std::string& error);

// Grid position of a job point or stake point by name (stake points first when
// `stakeFirst`), under the base shift of the point's own station.
bool bFindGridPoint(CRTKDoc& doc, const std::string& name, bool stakeFirst, XYH& out, std::string* code = nullptr);

}  // namespace kvtool
