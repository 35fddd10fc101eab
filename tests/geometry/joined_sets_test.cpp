#include "geometry/joined_sets.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace kestrune {
namespace {

TEST(JoinedSets, EachSetIsNamedByItsLowestMemberWhateverTheOrderOfTheJoins) {
    // Numbers with the same remainder by 7 join, in pairs that the threads take in any order.
    constexpr std::uint32_t count = 200'000;
    JoinedSets sets(count);
    parallel_for(count - 7, [&](std::size_t i) {
        const auto a = static_cast<std::uint32_t>((i * 7919) % (count - 7));
        sets.join(a + 7, a);
    });
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(sets.root(i), i % 7) << i;
}

}  // namespace
}  // namespace kestrune
