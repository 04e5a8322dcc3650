// CRectRange: the mapping between world coordinates and the pixels of a
// drawing window, with rotation.
//
// World coordinates are grid coordinates: x grows to the north, y to the east.
// Pixels: px grows to the right, py downwards. North is up in an unrotated
// view, so px follows y and py runs against x.
//
// The range is kept as an extent in the view frame (world coordinates turned
// by the view's rotation), the client rectangle and the scale in world units
// per pixel. Rotating the range by an angle (clockwise, radians) turns the
// viewing window over the world: the picture turns the other way, so rotating
// by a heading brings that heading to the top of the window.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include "kvrtk/platform/mfc/gdi.h"
#include "kvrtk/platform/mfc/types.h"

KVRTK_API_BEGIN

class CRectRange {
public:
    CRectRange();
    // An extent given by two world corners, unrotated, with no client rectangle yet.
    CRectRange(double minX, double minY, double maxX, double maxY);

    // Extent (view frame; equal to the world frame while the rotation is 0).
    void vSetRange(double minX, double minY, double maxX, double maxY);
    void vSetEmpty();  // no extent: the next vModiTheRange starts a fresh one
    BOOL bIsEmpty() const { return m_empty ? TRUE : FALSE; }
    double dGetMinX() const { return m_minX; }
    double dGetMinY() const { return m_minY; }
    double dGetMaxX() const { return m_maxX; }
    double dGetMaxY() const { return m_maxY; }
    // World point at the centre of the range.
    void vGetCenter(double& x, double& y) const;

    // Widens the extent to take in the world point. When first is non-zero the
    // point starts a fresh extent and first turns 0, so a caller can run one
    // flag through every collection that adds to the same extent. A point
    // whose coordinates are not finite is ignored (first stays as it was).
    void vModiTheRange(int& first, double x, double y);
    template <class P>
        requires requires(const P& p) { p.x; p.y; }
    void vModiTheRange(int& first, const P& p) { vModiTheRange(first, double(p.x), double(p.y)); }
    // A fresh unrotated range centred on the world point, at the given scale
    // (world units per pixel) over the client rectangle. FALSE (nothing
    // changed) for a scale that is not positive or an empty rectangle.
    BOOL vModiTheRange(double x, double y, const RECT& client, double unitsPerPixel);
    template <class P>
        requires requires(const P& p) { p.x; p.y; }
    BOOL vModiTheRange(const P& centre, const RECT& client, double unitsPerPixel) {
        return vModiTheRange(double(centre.x), double(centre.y), client, unitsPerPixel);
    }

    // Fits the range to a client rectangle: one scale for both axes, large
    // enough for the whole extent, and the extent widened on the shorter side
    // so that it fills the rectangle, about the same centre. A point-sized
    // extent keeps the previous scale (0.1 units per pixel when there is none).
    // FALSE (nothing changed) for an empty rectangle.
    BOOL ModiRect(const RECT& client);
    BOOL ModiRect(const RECT* client) { return client ? ModiRect(*client) : FALSE; }
    const CRect& GetRect() const { return m_rect; }
    double dGetScale() const { return m_scale; }  // world units per pixel (0 before ModiRect)

    // World to pixel and back. Pixel results are rounded to the nearest
    // pixel and kept within +-1e9 so that far points never overflow.
    void LPtoDP(double x, double y, double& px, double& py) const;
    void LPtoDP(double x, double y, int& px, int& py) const;
    CPoint LPtoDP(double x, double y) const;
    void DPtoLP(double px, double py, double& x, double& y) const;
    void DPtoLP(const POINT& p, double& x, double& y) const { DPtoLP(double(p.x), double(p.y), x, y); }

    // TRUE when the world point lies inside the extent (edges included).
    BOOL InRange(double x, double y) const;
    template <class P>
        requires requires(const P& p) { p.x; p.y; }
    BOOL InRange(const P& p) const { return InRange(double(p.x), double(p.y)); }

    // Moves the range so that the world point is at its centre (size and rotation kept).
    void SetCenter(double x, double y);
    template <class P>
        requires requires(const P& p) { p.x; p.y; }
    void SetCenter(const P& p) { SetCenter(double(p.x), double(p.y)); }

    // Magnifies the picture by ratio about the centre of the range (2 shows
    // half the width); FALSE for a ratio that is not positive and finite.
    BOOL Zoom(double ratio);
    // The same about a pixel, which keeps showing the same world point.
    BOOL Zoom(double ratio, double px, double py);

    // Rotation of the viewing window, clockwise in radians.
    double dGetRotateAngle() const { return m_angle; }
    // Sets the absolute rotation, about the centre of the range.
    void vRotate(double angle);
    // Adds to the rotation, about the centre of the range (second argument 0)
    // or about a world point, which stays where it is on the screen.
    void vRotateAngle(double angle, int aboutCentre = 0);
    void vRotateAngle(double angle, double pivotX, double pivotY);
    template <class P>
        requires requires(const P& p) { p.x; p.y; }
    void vRotateAngle(double angle, const P& pivot) { vRotateAngle(angle, double(pivot.x), double(pivot.y)); }

    // World to view frame and back (the rotation alone).
    void vToView(double x, double y, double& vx, double& vy) const;
    void vFromView(double vx, double vy, double& x, double& y) const;

private:
    // View frame: v = R(-angle) * w + t, with R(a) the clockwise turn by a.
    double m_angle = 0.0;
    double m_cos = 1.0, m_sin = 0.0;  // of -angle
    double m_tx = 0.0, m_ty = 0.0;
    double m_minX = 0.0, m_minY = 0.0, m_maxX = 0.0, m_maxY = 0.0;
    bool m_empty = true;
    CRect m_rect;
    double m_scale = 0.0;
};

KVRTK_API_END
