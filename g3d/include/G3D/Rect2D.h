// Rect2D: an axis-aligned rectangle in 2-D (window pixels, y down in G3D's 2-D
// mode), from (x0, y0) to (x1, y1).
#pragma once

#include "G3D/Vector2.h"

namespace G3D {

class Rect2D {
public:
    // The empty rectangle at the origin.
    Rect2D() {}

    static Rect2D xywh(float x, float y, float w, float h) {
        return Rect2D(Vector2(x, y), Vector2(x + w, y + h));
    }
    static Rect2D xywh(const Vector2& xy, const Vector2& wh) { return xywh(xy.x, xy.y, wh.x, wh.y); }
    static Rect2D xyxy(float x0, float y0, float x1, float y1) {
        return Rect2D(Vector2(x0, y0), Vector2(x1, y1));
    }
    static Rect2D xyxy(const Vector2& v0, const Vector2& v1) { return Rect2D(v0, v1); }

    float x0() const { return m_min.x; }
    float y0() const { return m_min.y; }
    float x1() const { return m_max.x; }
    float y1() const { return m_max.y; }
    float width() const { return m_max.x - m_min.x; }
    float height() const { return m_max.y - m_min.y; }
    Vector2 x0y0() const { return m_min; }
    Vector2 x1y1() const { return m_max; }
    Vector2 wh() const { return m_max - m_min; }
    Vector2 center() const { return (m_min + m_max) * 0.5f; }
    float area() const { return width() * height(); }

    // Choice: empty when the width or the height is not positive.
    bool empty() const { return !(width() > 0 && height() > 0); }

    // Inclusive on all four edges.
    bool contains(const Vector2& p) const {
        return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y;
    }

    // The rectangle moved by v.
    Rect2D operator+(const Vector2& v) const { return Rect2D(m_min + v, m_max + v); }
    Rect2D operator-(const Vector2& v) const { return Rect2D(m_min - v, m_max - v); }

    bool operator==(const Rect2D& r) const { return m_min == r.m_min && m_max == r.m_max; }
    bool operator!=(const Rect2D& r) const { return !(*this == r); }

private:
    Rect2D(const Vector2& mn, const Vector2& mx) : m_min(mn), m_max(mx) {}

    Vector2 m_min;
    Vector2 m_max;
};

}  // namespace G3D
