#include <gmock/gmock.h>

#include "image/mip_levels.hpp"

namespace kestrune {
namespace {

using testing::ElementsAreArray;

std::vector<std::uint8_t> below(std::vector<std::uint8_t> texels, std::uint32_t width, std::uint32_t height,
                                std::uint32_t channels, TexelSpace space) {
    const auto level = next_mip_level(bytes_of(texels), width, height, channels, space);
    return {level.begin(), level.end()};
}

TEST(MipLevels, EachTexelIsTheMeanOfTheFourAboveItInLinearLightForColour) {
    const struct {
        std::vector<std::uint8_t> texels;
        std::uint32_t width, height, channels;
        TexelSpace space;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {{0, 10, 20, 30}, 2, 2, 1, TexelSpace::Stored, {15}},
        // Half black and half white is a mid grey in light, which sRGB stores as 188; alpha is not a colour.
        {{0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255},
         2,
         2,
         4,
         TexelSpace::Srgb,
         {188, 188, 188, 128}},
        {{0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255},
         2,
         2,
         4,
         TexelSpace::Stored,
         {128, 128, 128, 128}},
        // The last column of an odd side is left out, and a side of one stays one.
        {{10, 20, 90}, 3, 1, 1, TexelSpace::Stored, {15}},
        {{10, 20, 30, 40}, 1, 4, 1, TexelSpace::Stored, {15, 35}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(below(c.texels, c.width, c.height, c.channels, c.space), ElementsAreArray(c.expected));
    }
}

TEST(MipLevels, TheChainEndsAtOneTexelAndKeepsAnEvenColour) {
    const std::vector<std::uint8_t> grey(64 * 16 * 4, 77);
    const auto levels = mip_levels_below(bytes_of(grey), 64, 16, 4, TexelSpace::Srgb);
    ASSERT_EQ(levels.size(), 6u);
    for (std::uint32_t level = 1; level <= levels.size(); ++level) {
        const auto& texels = levels[level - 1];
        EXPECT_EQ(texels.size(), mip_level_side(64, level) * mip_level_side(16, level) * 4u);
        EXPECT_TRUE(std::ranges::all_of(texels, [](std::uint8_t value) { return value == 77; })) << level;
    }
}

}  // namespace
}  // namespace kestrune
