/*
 * Checks weld_items against a plain sequential weld and with colliding hashes: kept lists the
 * first item of each kind, and kept_index gives each item's position in kept.
 */
#include "geometry/weld.hpp"

#include <gmock/gmock.h>

#include <unordered_map>
#include <vector>

namespace kestrune {
namespace {

using namespace testing;

Weld weld_values(const std::vector<int>& values, bool colliding = false) {
    // A constant hash leaves it to the comparison alone to tell values apart.
    return weld_items(
        values.size(), [&](std::size_t i) { return colliding ? 0 : WordHash().add(values[i]).value(); },
        [&](std::size_t a, std::size_t b) { return values[a] == values[b]; });
}

TEST(Weld, KeepsTheFirstOfEachKindInOrderWhateverTheThreads) {
    std::vector<int> values(300'000);
    // 7919 and 1000 share no factor, so the first thousand items all differ and each value occurs
    // 300 times.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i * 7919 % 1000);

    std::unordered_map<int, std::uint32_t> position_of;
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // kept.size() is the position that a new value is about to take; a value seen before keeps
        // its old one.
        if (position_of.try_emplace(values[i], kept.size()).second) kept.push_back(static_cast<std::uint32_t>(i));
    }

    const auto weld = weld_values(values);
    EXPECT_THAT(weld.kept, ElementsAreArray(kept));
    ASSERT_EQ(weld.kept_index.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(weld.kept_index[i], position_of[values[i]]) << i;
}

TEST(Weld, ItemsThatOnlyShareAHashStayApart) {
    const auto weld = weld_values({3, 1, 3, 2, 1, 4}, true);
    EXPECT_THAT(weld.kept, ElementsAre(0, 1, 3, 5));
    EXPECT_THAT(weld.kept_index, ElementsAre(0, 1, 0, 2, 1, 3));
    EXPECT_TRUE(weld_values({}).kept.empty());
}

}  // namespace
}  // namespace kestrune
