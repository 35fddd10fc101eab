/*
 * Checks that a translation curve still gives a value from its keys when a key's time, or the time
 * asked for, is NaN.
 */
#include "model-import/animation_curve.hpp"

#include <gmock/gmock.h>

#include <limits>

namespace kestrune {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(AnimationCurve, ATimeThatIsNoNumberGivesAKeyOfTheCurve) {
    const std::pair<std::vector<float>, float> cases[] = {{{2}, nan},    {{nan}, 1},       {{nan}, nan},
                                                          {{0, 1}, nan}, {{0, nan}, 0.5f}, {{0, 1, nan}, 0.5f}};
    for (const auto& [times, time] : cases) {
        std::vector<Vec4> values;
        // The key at index i holds x = i + 1, so x must land in 1 to n. A NaN result fails both
        // comparisons.
        for (std::size_t i = 0; i < times.size(); ++i) values.emplace_back(static_cast<float>(i + 1), 0, 0, 0);
        const auto curve = key_curve(ChannelKind::Translation, times, values);
        const float x = evaluate_curve(curve, time).x;
        EXPECT_TRUE(x >= 1 && x <= static_cast<float>(times.size())) << times.size() << " keys: " << x;
    }
}

}  // namespace
}  // namespace kestrune
