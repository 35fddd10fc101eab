/*
 * Builds affine matrices from a translation, rotation and scale, and derives from a matrix's upper
 * 3x3 how normals and winding change.
 */
#include "base/math.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

namespace kestrune {

Mat4 translation_matrix(Vec3 translation) {
    Mat4 m(1.0f);
    m[3] = Vec4(translation, 1.0f);
    return m;
}

Mat4 rotation_matrix(Quat rotation) { return glm::mat4_cast(rotation); }

Mat4 scale_matrix(Vec3 scale) { return trs_matrix(Vec3(0.0f), identity_rotation, scale); }

Mat4 trs_matrix(Vec3 translation, Quat rotation, Vec3 scale) {
    const Mat3 axes = glm::mat3_cast(rotation);
    // Scaling the columns of the rotation equals rotation x scale, so the scale acts first.
    return {Vec4(axes[0] * scale.x, 0.0f), Vec4(axes[1] * scale.y, 0.0f), Vec4(axes[2] * scale.z, 0.0f),
            Vec4(translation, 1.0f)};
}

Mat3 normal_matrix(const Mat4& m) { return glm::transpose(glm::inverse(Mat3(m))); }

// A scale of (-1, 1, 1) mirrors; (-1, -1, 1) does not.
bool is_mirroring(const Mat4& m) { return glm::determinant(Mat3(m)) < 0.0f; }

}  // namespace kestrune
