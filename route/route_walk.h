// The walk of both route exports over the route points in reading order.
//
// The first route point and the first pile open the route. For every further
// point the walk knows whether it is the next pile (a copy of the pile list's
// next entry: same name and position), the previous pile (the reference of
// distances and height differences) and the next pile (direction of the pile
// line). Beyond the last pile the pile line is the last pile segment carried
// on. Names of 1 to 4 characters that are not piles (a file route's "Z1") are
// feature points here, so that they cannot shift the pile walk.
#pragma once
#include <cmath>
#include <vector>

#include "kvrtk/platform/datum/kvdatum.h"

namespace kvroute {

class RouteWalk {
public:
    RouteWalk(const std::vector<XYHPT>& points, const std::vector<XYHPT>& piles) : m_points(points), m_piles(piles) {
        if (!points.empty() && !piles.empty() && bSame(points[0], piles[0])) m_next = 1;
    }

    // Whether route point i (i >= 1) is the next pile; moves the walk on when it is.
    // The first pile met again after other points is taken as the opening pile.
    bool bTakePile(size_t i) {
        if (m_next < m_piles.size() && bSame(m_points[i], m_piles[m_next])) {
            ++m_next;
            m_lastTaken = m_next - 1;
            return true;
        }
        return false;
    }
    // Whether route point i is the next pile, without moving on.
    bool bIsNextPile(size_t i) const { return m_next < m_piles.size() && bSame(m_points[i], m_piles[m_next]); }
    // Index of the pile just taken by bTakePile.
    size_t nPileIndex() const { return m_lastTaken; }
    bool bOpeningPile() const { return m_lastTaken == 0; }

    const XYHPT& Previous() const { return m_piles[m_next == 0 ? 0 : m_next - 1]; }
    // The next pile, or a point one pile segment beyond the last pile.
    XYH Next() const {
        if (m_next < m_piles.size() && m_next > 0) return m_piles[m_next];
        const size_t n = m_piles.size();
        if (m_next == 0) return n > 1 ? XYH(m_piles[1]) : XYH(m_piles[0]);
        const XYH& a = m_piles[n - 2];
        const XYH& b = m_piles[n - 1];
        return XYH(2 * b.x - a.x, 2 * b.y - a.y, b.h);
    }

    static double dHorizontal(const XYH& a, const XYH& b) { return std::hypot(a.x - b.x, a.y - b.y); }

private:
    static bool bSame(const XYHPT& a, const XYHPT& b) {
        return a.strName == b.strName && a.x == b.x && a.y == b.y && a.h == b.h;
    }
    const std::vector<XYHPT>& m_points;
    const std::vector<XYHPT>& m_piles;
    size_t m_next = 0;
    size_t m_lastTaken = 0;
};

}  // namespace kvroute
