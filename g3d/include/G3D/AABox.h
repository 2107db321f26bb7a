// AABox: an axis-aligned box given by its low and high corners.
#pragma once

#include "G3D/Vector3.h"

namespace G3D {

class AABox {
public:
    // The empty box at the origin.
    AABox() {}
    // Choice: the corners are sorted component-wise, so low() <= high().
    AABox(const Vector3& low, const Vector3& high) : m_low(low.min(high)), m_high(low.max(high)) {}

    const Vector3& low() const { return m_low; }
    const Vector3& high() const { return m_high; }
    Vector3 center() const { return (m_low + m_high) * 0.5f; }
    // Full side lengths.
    Vector3 extent() const { return m_high - m_low; }
    // Inclusive on every face.
    bool contains(const Vector3& p) const {
        return p.x >= m_low.x && p.y >= m_low.y && p.z >= m_low.z &&
               p.x <= m_high.x && p.y <= m_high.y && p.z <= m_high.z;
    }

    bool operator==(const AABox& b) const { return m_low == b.m_low && m_high == b.m_high; }
    bool operator!=(const AABox& b) const { return !(*this == b); }

private:
    Vector3 m_low;
    Vector3 m_high;
};

}  // namespace G3D
