// The pieces of guidance that every stakeout window shares: the design point
// of a line, the close-range switch with its hysteresis, where the position
// mark of the close-range view lies, and how a walked trace breaks into the
// pieces that lie inside the view.
//
// Grid coordinates throughout: x north, y east, h height, metres; azimuths in
// radians clockwise from north. Pixels: x to the right, y downwards.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <deque>
#include <memory>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CLineArray;
class CStakeLinePar;
class CRectRange;

// "No heading": the surveyor has not yet moved far enough for a direction of
// travel. A heading is otherwise an angle in [0, 2π).
constexpr double kNoHeading = -1.0;

// What a stakeout window computed from one fix, as the surveyor reads it: the
// window draws it, and the kvrtk command and the browser controller report it.
// Only what a window actually computes is filled; the flags say which parts
// are there.
struct KvStakeGuidance {
    bool valid = false;          // a target was computed for a fix
    XYH position;                // the fix
    XYH target;                  // the design point guided to
    double distance = 0.0;       // horizontal distance position → target, m
    double azimuth = 0.0;        // azimuth position → target, (−π, π]
    double north = 0.0;          // grid north to go (target x − position x), m
    double east = 0.0;           // grid east to go (target y − position y), m
    double cutFill = 0.0;        // target h − position h: positive fill, negative cut
    bool hasStation = false;     // the target lies on a line
    double station = 0.0;        // of the position on that line, m
    double offset = 0.0;         // of the position, positive right of the line, m
    bool hasHeading = false;     // a direction of travel has been measured
    double heading = kNoHeading; // the heading the window turns and bears by, [0, 2π) or kNoHeading
    double bearing = kNoHeading; // target relative to that heading, [0, 2π) or kNoHeading
    bool closeRange = false;     // the window shows its close-range view
};

// The guidance from a position to a target: distance, azimuth, the grid
// differences and cut/fill; marked valid.
KvStakeGuidance StakeGuidanceTo(const XYH& position, const XYH& target);

// Bearing of a target at `azimuth` relative to the direction of travel, in
// [0, 2π); kNoHeading when the heading is kNoHeading.
double dTargetBearing(double azimuth, double heading);

// How a window derives the direction of travel from its fixes. The heading is
// the direction of the step from a reference fix to the newest one, taken only
// once the surveyor has moved at least `minStep` from the reference: below it,
// GNSS noise would spin the view. The reference is the fix `lag` fixes back,
// or with `lag` 0 the fix where the heading was last taken (the first fix to
// begin with). No heading is taken before `minFixes` fixes, the newest
// included, have been seen.
struct KvHeadingRule {
    double minStep;  // metres
    int lag;         // fixes back; 0: the last heading's fix
    int minFixes;
};

// The heading rules of the windows: the point window looks three fixes back
// for 0.3 m of travel once it has seen five fixes; the line and line-library
// windows take every step of 1 cm from the previous fix; the reference-line
// window, walked across its line, every step of 10 cm; the road window
// 0.5 m from the fix of its last heading.
constexpr KvHeadingRule kPointHeading{0.3, 3, 5};
constexpr KvHeadingRule kLineHeading{0.01, 1, 2};
constexpr KvHeadingRule kRefLineHeading{0.1, 1, 2};
constexpr KvHeadingRule kRoadHeading{0.5, 0, 2};

// The direction of travel of one window under its rule.
class CStakeHeading {
public:
    explicit CStakeHeading(const KvHeadingRule& rule) : m_Rule(rule) {}

    // Takes in a fix (finite coordinates).
    void vAddFix(const XYH& pos);
    // After vAddFix: when the newest fix lies at least the rule's step from
    // the reference fix, or with `force` whenever a reference exists, stores
    // in `heading` the step's direction minus `relativeTo`, brought into
    // [0, 2π), and returns true. Otherwise `heading` is left as it was.
    bool bUpdate(double& heading, double relativeTo = 0.0, bool force = false);
    // True once a heading has been taken.
    bool bHasHeading() const { return m_bHasHeading; }
    // The reference fix of a rule with lag 0; null before the first fix.
    const XYH* pAnchor() const { return m_bAnchored ? &m_Anchor : nullptr; }

private:
    KvHeadingRule m_Rule;
    std::deque<XYH> m_Recent;  // the newest fixes, oldest first, at most lag + 1
    XYH m_Anchor;
    bool m_bAnchored = false;
    bool m_bHasHeading = false;
    long long m_nFixes = 0;
};

// Distances at which the close-range view of the point and line windows
// switches on (below the first) and off again (beyond the second); between
// them the view stays as it was, so a surveyor standing near the edge does
// not see the picture flicker.
constexpr double kCloseRangeOn = 2.0;
constexpr double kCloseRangeOff = 3.0;

// The close-range flag after a fix at the given distance.
BYTE uCloseRangeSwitch(BYTE flag, double distance);

// TRUE when the line has a direction: an end point or an angle and length,
// at least 0.005 m from the start horizontally. Stations and offsets exist
// only on such a line.
bool bLineHasDirection(const CLineArray& line);

// The design point of a line for the given parameters and the surveyor's
// position. FALSE (out untouched) when the line has no direction (no end
// point, or a zero length) or the mode is not 0 to 3: such a line has no
// station, and sending the surveyor to the grid origin would be wrong.
BOOL bStakeLineDesignPoint(const CLineArray& line, const CStakeLinePar& par, const XYH& pos, XYH& out);

// Station and offset of the position on the line into the guidance
// (hasStation set).
void vLineReadout(const CLineArray& line, const XYH& pos, KvStakeGuidance& guidance);

// The current and previous positions of a line window after a fix: the
// first fix creates the current one, the second the previous one; afterwards
// the current one moves to the previous.
void vTakePosition(std::unique_ptr<XYH>& current, std::unique_ptr<XYH>& previous, const XYH& pos);

// TRUE for a grid position whose three coordinates are finite numbers.
bool bIsFinitePos(const XYH& pos);

// Close-range view: pixels per metre for the client size, so that a circle of
// 3 m radius about the centre fills the window.
double dCloseRangeScale(const RECT& client);

// Close-range view: where the position mark stands. The window centre is the
// target; the mark lies on the far side of the centre from the target's
// direction (azimuth position → target, minus the view's rotation).
CPoint ptCloseRangeMark(const RECT& client, double distance, double azimuth, double rotation);

// The walked trace in pixels, broken where it leaves the view: a point outside
// the range ends the current piece and the next point inside starts a new one.
// Pieces of a single point are kept (a polyline of one vertex draws nothing).
std::vector<std::vector<CPoint>> TracePieces(const XYH* trace, size_t count, const CRectRange& range);

KVRTK_API_END
