/*
 * Implements a 4x4 float matrix stored row-major in elt[row][col], with construction, row and
 * column access, products, transpose and exact comparison. Row and column accessors check the
 * index with a debug assertion and then clamp a bad one to 0, so builds without the assertion read
 * or write row or column 0 rather than outside elt; setColumn instead skips the write.
 */
#include "G3D/Matrix4.h"

namespace G3D {

// The default matrix is the identity; the Matrix3 constructor and transpose start from it.
Matrix4::Matrix4() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) elt[r][c] = (r == c) ? 1.0f : 0.0f;
}

Matrix4::Matrix4(float r0c0, float r0c1, float r0c2, float r0c3,
                 float r1c0, float r1c1, float r1c2, float r1c3,
                 float r2c0, float r2c1, float r2c2, float r2c3,
                 float r3c0, float r3c1, float r3c2, float r3c3) {
    const float v[16] = {r0c0, r0c1, r0c2, r0c3, r1c0, r1c1, r1c2, r1c3,
                         r2c0, r2c1, r2c2, r2c3, r3c0, r3c1, r3c2, r3c3};
    // Unpacks the arguments row by row: i = 6 lands in elt[1][2], the argument r1c2.
    for (int i = 0; i < 16; ++i) elt[i / 4][i % 4] = v[i];
}

// Delegating to the identity first leaves the bottom row as (0,0,0,1); the 3x3 fills the upper
// left and t the last column, so operator*(Vector4) on a point with w = 1 rotates and then adds t.
Matrix4::Matrix4(const Matrix3& m, const Vector3& t) : Matrix4() {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) elt[r][c] = m[r][c];
        elt[r][3] = t[r];
    }
}

Matrix4 Matrix4::identity() { return Matrix4(); }

Matrix4 Matrix4::zero() { return Matrix4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

float* Matrix4::operator[](int r) {
    debugAssertM(r >= 0 && r < 4, "Matrix4 row out of range");
    // Once the assertion is compiled out, an out-of-range row falls back to row 0, so the pointer
    // always lies inside elt.
    return elt[r < 0 || r > 3 ? 0 : r];
}

const float* Matrix4::operator[](int r) const {
    debugAssertM(r >= 0 && r < 4, "Matrix4 row out of range");
    return elt[r < 0 || r > 3 ? 0 : r];
}

Vector4 Matrix4::getRow(int r) const {
    // Gets its range handling from operator[].
    const float* row = (*this)[r];
    return Vector4(row[0], row[1], row[2], row[3]);
}

Vector4 Matrix4::getColumn(int c) const {
    debugAssertM(c >= 0 && c < 4, "Matrix4 column out of range");
    if (c < 0 || c > 3) c = 0;
    return Vector4(elt[0][c], elt[1][c], elt[2][c], elt[3][c]);
}

void Matrix4::setRow(int r, const Vector4& v) {
    float* row = (*this)[r];
    for (int c = 0; c < 4; ++c) row[c] = v[c];
}

void Matrix4::setColumn(int c, const Vector4& v) {
    debugAssertM(c >= 0 && c < 4, "Matrix4 column out of range");
    // Unlike getColumn, a bad column writes nothing.
    if (c < 0 || c > 3) return;
    for (int r = 0; r < 4; ++r) elt[r][c] = v[r];
}

Matrix3 Matrix4::upper3x3() const {
    return Matrix3(elt[0][0], elt[0][1], elt[0][2],
                   elt[1][0], elt[1][1], elt[1][2],
                   elt[2][0], elt[2][1], elt[2][2]);
}

Matrix4 Matrix4::operator*(const Matrix4& m) const {
    // Each cell is the dot product of row r of this with column c of m, so for column vectors (A *
    // B) * v applies B first.
    Matrix4 out = zero();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += elt[r][k] * m.elt[k][c];
            out.elt[r][c] = sum;
        }
    return out;
}

Vector4 Matrix4::operator*(const Vector4& v) const {
    Vector4 out;
    // Treats v as a column vector: with a translation in column 3, w = 1 moves the point and w = 0
    // leaves a direction untranslated.
    for (int r = 0; r < 4; ++r) out[r] = elt[r][0] * v.x + elt[r][1] * v.y + elt[r][2] * v.z + elt[r][3] * v.w;
    return out;
}

Matrix4 Matrix4::operator*(float s) const {
    Matrix4 out = *this;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.elt[r][c] *= s;
    return out;
}

bool Matrix4::operator==(const Matrix4& m) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (elt[r][c] != m.elt[r][c]) return false;
    return true;
}

Matrix4 Matrix4::transpose() const {
    // Every cell is overwritten, so the identity start has no effect on the result.
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.elt[r][c] = elt[c][r];
    return out;
}

}  // namespace G3D
