// Vector and matrix comparisons and axis rotations shared by the tests of
// the maths-heavy code (skeletons, robots, models, controllers).
//
//   testsupport::expectNear(Vector3(0, 1, 0), part->frame().translation, 1e-4f, "hip");
//   testsupport::expectNear(testsupport::axisRotation(1, 90), R);
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "G3D/Matrix3.h"
#include "G3D/Vector3.h"
#include "G3D/g3dmath.h"

namespace testsupport {

// Each component of actual lies within tolerance of expected; what (may be
// empty) is printed with a failure.
inline void expectNear(const G3D::Vector3& expected, const G3D::Vector3& actual, float tolerance = 1e-5f,
                       const std::string& what = "") {
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what << " (x)";
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what << " (y)";
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what << " (z)";
}

// Each element of actual lies within tolerance of expected.
inline void expectNear(const G3D::Matrix3& expected, const G3D::Matrix3& actual, float tolerance = 1e-5f) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(expected[r][c], actual[r][c], tolerance) << "element " << r << "," << c;
        }
    }
}

// True when every component of v is a finite number.
inline bool finite(const G3D::Vector3& v) { return G3D::isFinite(v.x) && G3D::isFinite(v.y) && G3D::isFinite(v.z); }

// The angle (radians, 0 to pi) of the rotation R.
inline double rotationAngle(const G3D::Matrix3& R) {
    const double c = (double(R[0][0]) + R[1][1] + R[2][2] - 1) / 2;
    return std::acos(c < -1 ? -1 : (c > 1 ? 1 : c));
}

// The rotation by degrees about the x (0), y (1) or z (2) axis: the rotation
// channel codes of the skeleton and motion readers.
inline G3D::Matrix3 axisRotation(int axis, double degrees) {
    static const G3D::Vector3 axes[3] = {G3D::Vector3(1, 0, 0), G3D::Vector3(0, 1, 0), G3D::Vector3(0, 0, 1)};
    return G3D::Matrix3::fromAxisAngle(axes[axis], static_cast<float>(G3D::toRadians(degrees)));
}

}  // namespace testsupport
