/*
 * Round-trips matrices through decompose_trs and trs_matrix and compares the rebuilt matrix, not
 * the parts, because different parts can give the same matrix.
 */
#include "base/decompose.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(DecomposeTrs, GivesBackTheMatrix) {
    // Each of x, y, z and w is the largest component of some rotation, and the scales include a
    // mirrored axis and zero axes.
    const Vec4 rotations[] = {{0, 0, 0, 1}, {9, 1, 2, 1}, {1, 9, 2, -1}, {1, 2, 9, 1}, {1, -2, 1, 9}};
    const Vec3 scales[] = {{1, 1, 1}, {2, 0.5f, 3}, {1, -2, 1}, {2, 0, 1}, {0, 0, 0}};
    for (const auto rotation : rotations) {
        for (const auto scale : scales) {
            const Mat4 matrix = trs_matrix({1, 2, 3}, quat_from_xyzw(glm::normalize(rotation)), scale);
            const auto parts = decompose_trs(matrix);
            const Mat4 again = trs_matrix(parts.translation, parts.rotation, parts.scale);
            EXPECT_NEAR(glm::length(quat_to_xyzw(parts.rotation)), 1.0f, 1e-6f);
            for (int column = 0; column < 4; ++column) EXPECT_LT(glm::distance(again[column], matrix[column]), 1e-5f);
        }
    }
}

}  // namespace
}  // namespace kestrune
