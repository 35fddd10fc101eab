#include "geometry/turned_corners.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace kestrune {
namespace {

using namespace testing;

TEST(TurnedCorners, OnlyTheVerticesThatBothTurnsShareGetATwin) {
    // A counter-clockwise triangle, then a clockwise one on its edge 1-2, one without area in the texture on 0 and 2,
    // and a clockwise one of its own.
    const std::vector<Vec2> uvs{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {5, 5}, {6, 5}, {5, 6}};
    std::vector<std::uint32_t> indices{0, 1, 2, 1, 2, 3, 0, 2, 4, 5, 7, 6};

    const auto copied = part_turned_corners(std::span(uvs), indices);
    EXPECT_THAT(copied, ElementsAre(1, 2));
    EXPECT_THAT(indices, ElementsAre(0, 1, 2, 8, 9, 3, 0, 2, 4, 5, 7, 6));

    std::vector<std::uint32_t> one_turn{0, 1, 2};
    EXPECT_THAT(part_turned_corners(std::span(uvs), one_turn), IsEmpty());
    EXPECT_THAT(one_turn, ElementsAre(0, 1, 2));
}

}  // namespace
}  // namespace kestrune
