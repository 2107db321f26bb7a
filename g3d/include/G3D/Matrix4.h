// Matrix4: a 4x4 matrix of floats stored by rows, acting on column vectors.
#pragma once

#include "G3D/Matrix3.h"
#include "G3D/Vector4.h"

namespace G3D {

class Matrix4 {
public:
    // Choice: the default matrix is the identity.
    Matrix4();
    // Sixteen elements in row order.
    Matrix4(float r0c0, float r0c1, float r0c2, float r0c3,
            float r1c0, float r1c1, float r1c2, float r1c3,
            float r2c0, float r2c1, float r2c2, float r2c3,
            float r3c0, float r3c1, float r3c2, float r3c3);
    // [upper3x3 translation; 0 0 0 1].
    Matrix4(const Matrix3& upper3x3, const Vector3& translation);

    static Matrix4 identity();
    static Matrix4 zero();

    // Row r, so that m[r][c] is the element at row r, column c.
    float* operator[](int r);
    const float* operator[](int r) const;

    Vector4 getRow(int r) const;
    Vector4 getColumn(int c) const;
    void setRow(int r, const Vector4& v);
    void setColumn(int c, const Vector4& v);
    // The upper-left 3x3 block.
    Matrix3 upper3x3() const;

    Matrix4 operator*(const Matrix4& m) const;
    Vector4 operator*(const Vector4& v) const;
    Matrix4 operator*(float s) const;

    // Exact comparison.
    bool operator==(const Matrix4& m) const;
    bool operator!=(const Matrix4& m) const { return !(*this == m); }

    Matrix4 transpose() const;

private:
    float elt[4][4];
};

}  // namespace G3D
