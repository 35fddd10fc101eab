/*
 * Compares two points by the distance between them, not coordinate by coordinate.
 */
#pragma once

#include <gtest/gtest.h>

#include "base/math.hpp"

namespace kestrune::test {

/// `EXPECT_TRUE(is_near(point, {1, 2, 3}))` shows both points when it fails.
inline testing::AssertionResult is_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    // A distance equal to the tolerance passes. A NaN coordinate makes the comparison false, so it
    // fails.
    if (glm::distance(actual, expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace kestrune::test
