/*
 * A 3x3 float matrix stored as elt[row][column], with builders from rows, columns, a diagonal, an
 * axis and angle or Euler angles, arithmetic, inversion, orthonormalisation and conversion back to
 * an axis and angle or to XYZ Euler angles. A row or column index out of range asserts in debug
 * builds and otherwise falls back to index 0, or writes nothing in setColumn. The normalisation,
 * determinant, inverse and axis-angle steps work in double and round to float only at the end. In
 * a product A * B applied to a vector, B acts first.
 */
#include "G3D/Matrix3.h"

#include <cmath>

#include "G3D/g3dmath.h"

namespace G3D {

// The default matrix is the identity.
Matrix3::Matrix3() : Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}

Matrix3::Matrix3(float r0c0, float r0c1, float r0c2,
                 float r1c0, float r1c1, float r1c2,
                 float r2c0, float r2c1, float r2c2) {
    elt[0][0] = r0c0; elt[0][1] = r0c1; elt[0][2] = r0c2;
    elt[1][0] = r1c0; elt[1][1] = r1c1; elt[1][2] = r1c2;
    elt[2][0] = r2c0; elt[2][1] = r2c1; elt[2][2] = r2c2;
}

Matrix3 Matrix3::identity() { return Matrix3(); }

Matrix3 Matrix3::zero() { return Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0); }

Matrix3 Matrix3::fromColumns(const Vector3& X, const Vector3& Y, const Vector3& Z) {
    // Each argument becomes a column: X's x, y and z go down column 0.
    return Matrix3(X.x, Y.x, Z.x, X.y, Y.y, Z.y, X.z, Y.z, Z.z);
}

Matrix3 Matrix3::fromRows(const Vector3& r0, const Vector3& r1, const Vector3& r2) {
    return Matrix3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
}

Matrix3 Matrix3::fromDiagonal(const Vector3& d) { return Matrix3(d.x, 0, 0, 0, d.y, 0, 0, 0, d.z); }

// Builds c I + s [axis]x + (1 - c) axis axis^T. Example: axis (0,0,1) with angle pi/2 gives c = 0
// and s = 1, so the rows are (0,-1,0), (1,0,0) and (0,0,1), which map (1,0,0) to (0,1,0).
Matrix3 Matrix3::fromAxisAngle(const Vector3& axis, float angle) {
    // Normalise in double so a tiny but non-zero axis still gives a rotation.
    double x = axis.x, y = axis.y, z = axis.z;
    double len = std::sqrt(x * x + y * y + z * z);
    // The negated test also catches a NaN length, so a zero, NaN or infinite axis gives the
    // identity.
    if (!(len > 0) || !std::isfinite(len)) return Matrix3();
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return Matrix3(float(t * x * x + c), float(t * x * y - s * z), float(t * x * z + s * y),
                   float(t * x * y + s * z), float(t * y * y + c), float(t * y * z - s * x),
                   float(t * x * z - s * y), float(t * y * z + s * x), float(t * z * z + c));
}

namespace {
// Right-handed rotations about one axis; for example, rotZ(pi/2) maps (1,0,0) to (0,1,0).
Matrix3 rotX(float a) {
    float c = std::cos(a), s = std::sin(a);
    return Matrix3(1, 0, 0, 0, c, -s, 0, s, c);
}
Matrix3 rotY(float a) {
    float c = std::cos(a), s = std::sin(a);
    return Matrix3(c, 0, s, 0, 1, 0, -s, 0, c);
}
Matrix3 rotZ(float a) {
    float c = std::cos(a), s = std::sin(a);
    return Matrix3(c, -s, 0, s, c, 0, 0, 0, 1);
}
}  // namespace

// Applied to a column vector, the x rotation acts first, then y, then z.
Matrix3 Matrix3::fromEulerAnglesZYX(float z, float y, float x) { return rotZ(z) * rotY(y) * rotX(x); }

// The z rotation acts first here; toEulerAnglesXYZ recovers these three angles.
Matrix3 Matrix3::fromEulerAnglesXYZ(float x, float y, float z) { return rotX(x) * rotY(y) * rotZ(z); }

// An index out of range reads and writes row 0 in release builds, so it never reaches outside elt.
float* Matrix3::operator[](int r) {
    debugAssertM(r >= 0 && r < 3, "Matrix3 row out of range");
    return elt[r < 0 || r > 2 ? 0 : r];
}

const float* Matrix3::operator[](int r) const {
    debugAssertM(r >= 0 && r < 3, "Matrix3 row out of range");
    return elt[r < 0 || r > 2 ? 0 : r];
}

Vector3 Matrix3::getRow(int r) const {
    const float* row = (*this)[r];
    return Vector3(row[0], row[1], row[2]);
}

// Like operator[], an out-of-range column falls back to column 0.
Vector3 Matrix3::getColumn(int c) const {
    debugAssertM(c >= 0 && c < 3, "Matrix3 column out of range");
    if (c < 0 || c > 2) c = 0;
    return Vector3(elt[0][c], elt[1][c], elt[2][c]);
}

void Matrix3::setRow(int r, const Vector3& v) {
    float* row = (*this)[r];
    row[0] = v.x;
    row[1] = v.y;
    row[2] = v.z;
}

// Unlike getColumn, an invalid index leaves the matrix unchanged.
void Matrix3::setColumn(int c, const Vector3& v) {
    debugAssertM(c >= 0 && c < 3, "Matrix3 column out of range");
    if (c < 0 || c > 2) return;
    elt[0][c] = v.x;
    elt[1][c] = v.y;
    elt[2][c] = v.z;
}

// Each entry is row r of this matrix dotted with column c of m; every entry of out is assigned.
Matrix3 Matrix3::operator*(const Matrix3& m) const {
    Matrix3 out = zero();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.elt[r][c] = elt[r][0] * m.elt[0][c] + elt[r][1] * m.elt[1][c] + elt[r][2] * m.elt[2][c];
        }
    }
    return out;
}

Vector3 Matrix3::operator*(const Vector3& v) const {
    return Vector3(elt[0][0] * v.x + elt[0][1] * v.y + elt[0][2] * v.z,
                   elt[1][0] * v.x + elt[1][1] * v.y + elt[1][2] * v.z,
                   elt[2][0] * v.x + elt[2][1] * v.y + elt[2][2] * v.z);
}

Matrix3 Matrix3::operator*(float s) const {
    Matrix3 out = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.elt[r][c] *= s;
    return out;
}

Matrix3 Matrix3::operator+(const Matrix3& m) const {
    Matrix3 out = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.elt[r][c] += m.elt[r][c];
    return out;
}

Matrix3 Matrix3::operator-(const Matrix3& m) const {
    Matrix3 out = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.elt[r][c] -= m.elt[r][c];
    return out;
}

bool Matrix3::operator==(const Matrix3& m) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (elt[r][c] != m.elt[r][c]) return false;
    return true;
}

bool Matrix3::fuzzyEq(const Matrix3& m) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!G3D::fuzzyEq(elt[r][c], m.elt[r][c])) return false;
    return true;
}

Matrix3 Matrix3::transpose() const {
    return Matrix3(elt[0][0], elt[1][0], elt[2][0],
                   elt[0][1], elt[1][1], elt[2][1],
                   elt[0][2], elt[1][2], elt[2][2]);
}

// Cofactor expansion along row 0, with the 2x2 minors formed in double.
float Matrix3::determinant() const {
    double a = elt[0][0] * (double(elt[1][1]) * elt[2][2] - double(elt[1][2]) * elt[2][1]);
    double b = elt[0][1] * (double(elt[1][0]) * elt[2][2] - double(elt[1][2]) * elt[2][0]);
    double c = elt[0][2] * (double(elt[1][0]) * elt[2][1] - double(elt[1][1]) * elt[2][0]);
    return float(a - b + c);
}

// Returns the zero matrix when the matrix is singular or contains NaN.
Matrix3 Matrix3::inverse() const {
    // Cofactors in double, so well-conditioned float input round-trips.
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = elt[r][c];
    double co[3][3];
    co[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    co[0][1] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    co[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    co[1][0] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    co[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    co[1][2] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    co[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    co[2][1] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    co[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    double det = m[0][0] * co[0][0] + m[0][1] * co[0][1] + m[0][2] * co[0][2];
    // The negated compare also sends a NaN determinant to the zero result.
    if (!(std::fabs(det) >= 1e-12)) return zero();
    Matrix3 out = zero();
    // The inverse is the transposed cofactor matrix over the determinant.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.elt[r][c] = float(co[c][r] / det);
    return out;
}

// Gram-Schmidt on the columns: X is normalised, Y loses its part along X, and Z loses its parts
// along X and Y. Column 0 therefore keeps its direction, and later columns are bent to fit it.
void Matrix3::orthonormalize() {
    Vector3 X = getColumn(0);
    Vector3 Y = getColumn(1);
    Vector3 Z = getColumn(2);
    X = X.direction();
    Y = (Y - X * X.dot(Y)).direction();
    Z = (Z - X * X.dot(Z) - Y * Y.dot(Z)).direction();
    setColumn(0, X);
    setColumn(1, Y);
    setColumn(2, Z);
}

// The trace equals 1 + 2 cos(angle). The antisymmetric part equals 2 sin(angle) times the axis.
// Example: a quarter turn about z has trace 1, so cos is 0 and the angle is pi/2, and the
// antisymmetric vector (0,0,2) gives the axis (0,0,1). Angles below 1e-6 are reported as zero
// about x.
void Matrix3::toAxisAngle(Vector3& axis, float& angle) const {
    double trace = double(elt[0][0]) + elt[1][1] + elt[2][2];
    double cosA = 0.5 * (trace - 1.0);
    double a = aCos(cosA);
    angle = float(a);
    if (a < 1e-6) {
        axis = Vector3::unitX();
        angle = 0;
        return;
    }
    // Near pi, sin(angle) is too small for the antisymmetric part to give a reliable direction.
    if (a < pi() - 1e-3) {
        axis = Vector3(elt[2][1] - elt[1][2], elt[0][2] - elt[2][0], elt[1][0] - elt[0][1]).direction();
        return;
    }
    // Near pi the antisymmetric part vanishes; read the axis from the
    // symmetric part (R + I) / 2 = a a^T, using its largest diagonal entry.
    double xx = (elt[0][0] + 1.0) * 0.5, yy = (elt[1][1] + 1.0) * 0.5, zz = (elt[2][2] + 1.0) * 0.5;
    double xy = (elt[0][1] + elt[1][0]) * 0.25, xz = (elt[0][2] + elt[2][0]) * 0.25,
           yz = (elt[1][2] + elt[2][1]) * 0.25;
    Vector3 v;
    // Dividing by the largest diagonal root avoids dividing by a component near zero.
    if (xx >= yy && xx >= zz) {
        double x = std::sqrt(std::fmax(xx, 0.0));
        v = x > 0 ? Vector3(float(x), float(xy / x), float(xz / x)) : Vector3::unitX();
    } else if (yy >= zz) {
        double y = std::sqrt(std::fmax(yy, 0.0));
        v = y > 0 ? Vector3(float(xy / y), float(y), float(yz / y)) : Vector3::unitY();
    } else {
        double z = std::sqrt(std::fmax(zz, 0.0));
        v = z > 0 ? Vector3(float(xz / z), float(yz / z), float(z)) : Vector3::unitZ();
    }
    axis = v.direction();
    // Keep the sign consistent with the small antisymmetric part, if any.
    Vector3 anti(elt[2][1] - elt[1][2], elt[0][2] - elt[2][0], elt[1][0] - elt[0][1]);
    if (anti.dot(axis) < 0) axis = -axis;
}

// Returns true when the angles are unique. At y = ±pi/2 it returns false, sets z to 0 and puts the
// whole determined combination into x.
bool Matrix3::toEulerAnglesXYZ(float& x, float& y, float& z) const {
    // Rx Ry Rz = [ cy cz, -cy sz, sy ; ..., -cy sx ; ..., cx cy ].
    float sy = elt[0][2];
    // The compares with ±1 are exact, so any entry that rounds to exactly 1 or -1 takes a locked
    // branch.
    if (sy < 1.0f) {
        if (sy > -1.0f) {
            x = std::atan2(-elt[1][2], elt[2][2]);
            y = std::asin(sy);
            z = std::atan2(-elt[0][1], elt[0][0]);
            return true;
        }
        // y = -pi/2: only z - x is determined.
        x = -std::atan2(elt[1][0], elt[1][1]);
        y = -float(halfPi());
        z = 0;
        return false;
    }
    // y = +pi/2: only x + z is determined.
    x = std::atan2(elt[1][0], elt[1][1]);
    y = float(halfPi());
    z = 0;
    return false;
}

}  // namespace G3D
