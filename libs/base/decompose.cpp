/*
 * Splits a matrix into translation, rotation and scale: column lengths give the scale, and the
 * columns, made unit length, go to `rotation_of`.
 */
#include "base/decompose.hpp"

namespace kestrune {
namespace {

/// Builds on the largest component, so that nothing is divided by a small number.
Quat rotation_of(const Mat3& m) {
    const float difference = m[1][1] - m[0][0];
    const float sum = m[1][1] + m[0][0];
    Vec4 q;
    // Each branch gives the quaternion times four times its chosen component, whose entry is then
    // at least 1. The identity takes the last: (0, 0, 0, 4), normalised to (0, 0, 0, 1).
    if (m[2][2] <= 0.0f && difference <= 0.0f) {
        q = {1.0f - m[2][2] - difference, m[0][1] + m[1][0], m[0][2] + m[2][0], m[1][2] - m[2][1]};
    } else if (m[2][2] <= 0.0f) {
        q = {m[0][1] + m[1][0], 1.0f - m[2][2] + difference, m[1][2] + m[2][1], m[2][0] - m[0][2]};
    } else if (sum <= 0.0f) {
        q = {m[0][2] + m[2][0], m[1][2] + m[2][1], 1.0f + m[2][2] - sum, m[0][1] - m[1][0]};
    } else {
        q = {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0], 1.0f + m[2][2] + sum};
    }
    return quat_from_xyzw(glm::normalize(q));
}

}  // namespace

Trs decompose_trs(const Mat4& matrix, int mirrored_axis) {
    Mat3 axes(matrix);
    Vec3 scale(glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2]));
    if (is_mirroring(matrix)) {
        // Negating scale and axis together keeps their product, and leaves axes that a rotation
        // can express.
        scale[mirrored_axis] *= -1.0f;
        axes[mirrored_axis] *= -1.0f;
    }
    for (int i = 0; i < 3; ++i) axes[i] = normalize_or_zero(axes[i]);
    for (int i = 0; i < 3; ++i) {
        // A scale of (2, 3, 0) loses axis 2, which the cross product of axes 0 and 1 restores.
        if (axes[i] == Vec3(0.0f))
            axes[i] = normalize_or(glm::cross(axes[(i + 1) % 3], axes[(i + 2) % 3]), Mat3(1.0f)[i]);
    }
    return {matrix[3], rotation_of(axes), scale};
}

}  // namespace kestrune
