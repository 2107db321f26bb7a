// Matrix3: a 3x3 matrix of floats stored by rows; rotations act on column
// vectors (v' = M v), so a rotation's columns are the images of the axes.
#pragma once

#include "G3D/Vector3.h"

namespace G3D {

class Matrix3 {
public:
    // Choice: the default matrix is the identity, so no element is ever
    // read uninitialised.
    Matrix3();
    // Nine elements in row order.
    Matrix3(float r0c0, float r0c1, float r0c2,
            float r1c0, float r1c1, float r1c2,
            float r2c0, float r2c1, float r2c2);

    static Matrix3 identity();
    static Matrix3 zero();
    // The matrix whose columns are X, Y and Z.
    static Matrix3 fromColumns(const Vector3& X, const Vector3& Y, const Vector3& Z);
    static Matrix3 fromRows(const Vector3& r0, const Vector3& r1, const Vector3& r2);
    // The diagonal matrix with d.x, d.y, d.z on the diagonal.
    static Matrix3 fromDiagonal(const Vector3& d);

    // Right-handed rotation by angle radians about axis: Rz(pi/2) maps +x to +y.
    // Choice: the axis is normalised, and a zero axis gives the identity.
    static Matrix3 fromAxisAngle(const Vector3& axis, float angle);
    // Rz(z) * Ry(y) * Rx(x).
    static Matrix3 fromEulerAnglesZYX(float z, float y, float x);
    // Rx(x) * Ry(y) * Rz(z).
    static Matrix3 fromEulerAnglesXYZ(float x, float y, float z);

    // Row r, so that m[r][c] is the element at row r, column c.
    float* operator[](int r);
    const float* operator[](int r) const;

    Vector3 getRow(int r) const;
    Vector3 getColumn(int c) const;
    void setRow(int r, const Vector3& v);
    void setColumn(int c, const Vector3& v);

    Matrix3 operator*(const Matrix3& m) const;
    Vector3 operator*(const Vector3& v) const;
    Matrix3 operator*(float s) const;
    Matrix3 operator+(const Matrix3& m) const;
    Matrix3 operator-(const Matrix3& m) const;
    Matrix3& operator*=(const Matrix3& m) { return *this = *this * m; }

    // Exact comparison.
    bool operator==(const Matrix3& m) const;
    bool operator!=(const Matrix3& m) const { return !(*this == m); }
    // Every element within fuzzyEq of m's.
    bool fuzzyEq(const Matrix3& m) const;

    Matrix3 transpose() const;
    float determinant() const;
    // The general inverse. Choice: a singular matrix (|det| < 1e-12) gives
    // the zero matrix.
    Matrix3 inverse() const;

    // Column-wise Gram-Schmidt in place: column 0 is normalised, column 1 made
    // orthogonal to it and normalised, column 2 orthogonal to both.
    void orthonormalize();

    // The axis (unit) and angle in [0, pi] of a rotation matrix. Choice: a
    // rotation by 0 reports the axis +x.
    void toAxisAngle(Vector3& axis, float& angle) const;
    // x, y, z with *this = Rx(x) * Ry(y) * Rz(z). Returns false in the
    // gimbal-locked case (y = +-pi/2), where z is reported as 0.
    bool toEulerAnglesXYZ(float& x, float& y, float& z) const;

private:
    float elt[3][3];
};

inline Matrix3 operator*(float s, const Matrix3& m) { return m * s; }

}  // namespace G3D
