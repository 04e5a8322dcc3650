#!/usr/bin/python3
"""Independent least-squares solution of a site calibration, for the tests.

Input file, one pair per line:
    use sx sy hc tx ty hk
use: 0 none, 1 vertical, 2 horizontal, 3 both; (sx, sy) the GPS point
projected without plane adjustment, hc its height; (tx, ty, hk) the known
grid point. An optional first line "wc" fixes the scale at 1.

Output:
    four orgx orgy transx transy rotation scale     (or "four none")
    nihe a0 a1 a2 x0 y0                              (or "nihe none")
    res index horizontal vertical                    (-1 for an unused direction)

Plane model: t = org + trans + k R(a) (s - org), org the centroid of the
horizontal sources, R(a) turning x towards y. Height model:
hk - hc = a0 + a1 (x - x0) + a2 (y - y0) at the adjusted position (x, y),
(x0, y0) the centroid of those positions.
"""
import sys

import numpy as np


def main(path):
    wc = False
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "wc":
                wc = True
                continue
            rows.append([int(parts[0])] + [float(p) for p in parts[1:]])
    use = np.array([r[0] for r in rows], dtype=int)
    data = np.array([r[1:] for r in rows], dtype=float).reshape(len(rows), 6)
    s = data[:, 0:2]
    hc = data[:, 2]
    t = data[:, 3:5]
    hk = data[:, 5]

    hor = (use == 2) | (use == 3)
    ver = (use == 1) | (use == 3)

    # Plane similarity.
    org = np.zeros(2)
    trans = np.zeros(2)
    rot = 0.0
    scale = 1.0
    four = hor.sum() > 0
    if four:
        org = s[hor].mean(axis=0)
        u = s[hor] - org
        if wc:
            # Rotation only: orthogonal Procrustes by SVD of the cross-covariance.
            tc = t[hor] - t[hor].mean(axis=0)
            m = u.T @ tc
            uu, _, vt = np.linalg.svd(m)
            r = (uu @ vt).T
            if np.linalg.det(r) < 0:
                vt[-1, :] *= -1
                r = (uu @ vt).T
            rot = float(np.arctan2(r[1, 0], r[0, 0]))
            scale = 1.0
            trans = t[hor].mean(axis=0) - org
        else:
            n = u.shape[0]
            a = np.zeros((2 * n, 4))
            b = np.zeros(2 * n)
            # unknowns: cx, cy, p = k cos a, q = k sin a
            a[0::2, 0] = 1.0
            a[0::2, 2] = u[:, 0]
            a[0::2, 3] = -u[:, 1]
            a[1::2, 1] = 1.0
            a[1::2, 2] = u[:, 1]
            a[1::2, 3] = u[:, 0]
            b[0::2] = t[hor][:, 0] - org[0]
            b[1::2] = t[hor][:, 1] - org[1]
            sol, *_ = np.linalg.lstsq(a, b, rcond=None)
            trans = sol[0:2]
            rot = float(np.arctan2(sol[3], sol[2]))
            scale = float(np.hypot(sol[2], sol[3]))
        print("four %.12f %.12f %.12f %.12f %.17g %.17g" % (org[0], org[1], trans[0], trans[1], rot, scale))
    else:
        print("four none")

    def adjust(p):
        if not four:
            return p.copy()
        c, sn = np.cos(rot), np.sin(rot)
        d = p - org
        return org + trans + scale * np.column_stack((c * d[:, 0] - sn * d[:, 1], sn * d[:, 0] + c * d[:, 1]))

    xy = adjust(s)

    # Height surface.
    coef = np.zeros(3)
    centre = np.zeros(2)
    nihe = ver.sum() > 0
    if nihe:
        centre = xy[ver].mean(axis=0)
        d = hk[ver] - hc[ver]
        g = np.column_stack((np.ones(ver.sum()), xy[ver][:, 0] - centre[0], xy[ver][:, 1] - centre[1]))
        coef, *_ = np.linalg.lstsq(g, d, rcond=None)
        print("nihe %.12f %.17g %.17g %.12f %.12f" % (coef[0], coef[1], coef[2], centre[0], centre[1]))
    else:
        print("nihe none")

    h_fit = hc.copy()
    if nihe:
        h_fit = hc + coef[0] + coef[1] * (xy[:, 0] - centre[0]) + coef[2] * (xy[:, 1] - centre[1])
    for i in range(len(rows)):
        rh = float(np.hypot(t[i, 0] - xy[i, 0], t[i, 1] - xy[i, 1])) if hor[i] else -1.0
        rv = float(abs(hk[i] - h_fit[i])) if ver[i] else -1.0
        print("res %d %.12f %.12f" % (i, rh, rv))


if __name__ == "__main__":
    main(sys.argv[1])
