// Vector4: four floats (homogeneous points, plane equations, light positions).
#pragma once

#include "G3D/Vector3.h"

namespace G3D {

// Four floats with value semantics: component-wise addition, subtraction and negation, scaling by
// a scalar on either side, and a four-term dot product. Building from a Vector3 appends w. xyz()
// drops w again without dividing by it. Indexing maps 0..3 to x, y, z and w, and only a debug
// assertion checks the index.
class Vector4 {
public:
    float x;
    float y;
    float z;
    float w;

    Vector4() : x(0), y(0), z(0), w(0) {}
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    Vector3 xyz() const { return Vector3(x, y, z); }

    float& operator[](int i) {
        debugAssertM(i >= 0 && i < 4, "Vector4 index out of range");
        // If the assertion is ignored, an index outside 0..3 reads x, because only 1, 2 and 3
        // select other components.
        return i == 1 ? y : (i == 2 ? z : (i == 3 ? w : x));
    }
    float operator[](int i) const {
        debugAssertM(i >= 0 && i < 4, "Vector4 index out of range");
        return i == 1 ? y : (i == 2 ? z : (i == 3 ? w : x));
    }

    // Exact comparison.
    bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4& v) const { return !(*this == v); }

    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
    Vector4 operator*(float s) const { return Vector4(x * s, y * s, z * s, w * s); }
    Vector4 operator/(float s) const { return Vector4(x / s, y / s, z / s, w / s); }

    float dot(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
};

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

}  // namespace G3D
