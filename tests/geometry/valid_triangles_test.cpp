/*
 * Checks that drop_invalid_triangles removes triangles with an index out of range and has no
 * result when there are none.
 */
#include "geometry/valid_triangles.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace kestrune {
namespace {

using namespace testing;

TEST(TriangleFilter, TrianglesThatNameAMissingVertexAreLeftOut) {
    const std::vector<std::uint32_t> indices{0, 1, 2, 2, 3, 4, 1, 2, 3, 3, 0};
    // With four vertices, 2 3 4 goes for its 4, and the trailing 3 0 is no whole triangle.
    const auto valid = drop_invalid_triangles(indices, 4);
    ASSERT_TRUE(valid);
    EXPECT_THAT(valid->indices, ElementsAre(0, 1, 2, 1, 2, 3));
    EXPECT_THAT(valid->triangles, ElementsAre(0, 2));

    EXPECT_FALSE(drop_invalid_triangles(indices, 5)) << "all in range, the incomplete end too";
    EXPECT_THAT(drop_invalid_triangles(indices, 0)->indices, IsEmpty());
}

}  // namespace
}  // namespace kestrune
