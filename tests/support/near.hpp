/*
 * Compares glm vectors within a distance of 1e-4 and prints them as "(1, 2, 3)"; PrintTo sits in
 * glm because GoogleTest finds it by argument-dependent lookup.
 */
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "base/math.hpp"

namespace glm {

template <length_t length, class T, qualifier precision>
void PrintTo(const vec<length, T, precision>& vector, std::ostream* out) {
    for (length_t i = 0; i < length; ++i) *out << (i == 0 ? "(" : ", ") << vector[i];
    *out << ')';
}

}  // namespace glm

namespace kestrune::test {

/// `EXPECT_THAT(position, IsNear(Vec3(1, 2, 3)))`
MATCHER_P(IsNear, expected, "") { return glm::distance(arg, expected) < 1e-4f; }

}  // namespace kestrune::test
