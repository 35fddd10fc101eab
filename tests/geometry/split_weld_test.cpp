#include "geometry/split_weld.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace kestrune {
namespace {

using namespace testing;

TEST(SplitWeld, ItemsSetApartFormGroupsOfTheirOwnInTheListsOrder) {
    // Two groups, a: 0 2 3 5 and b: 1 4. Of a, 3 and 5 are set apart and agree; of b, 4 is set apart alone.
    const std::vector<int> groups_of{0, 1, 0, 0, 1, 0};
    const auto groups = weld_by_key(groups_of.size(), [&](std::size_t i) { return groups_of[i]; });
    const std::vector<std::uint8_t> is_apart{0, 0, 0, 1, 1, 1};
    const std::vector<std::uint32_t> apart{3, 4, 5};
    const std::vector<int> kinds_of{7, 8, 7};
    const auto kinds = weld_by_key(apart.size(), [&](std::size_t j) { return kinds_of[j]; });

    const auto weld = split_groups(groups, is_apart, apart, kinds);
    EXPECT_THAT(weld.kept, ElementsAre(0, 1, 3, 4));
    EXPECT_THAT(weld.kept_index, ElementsAre(0, 1, 0, 2, 3, 2));
}

}  // namespace
}  // namespace kestrune
