/*
 * Checks the averaging of one mip level and the building of a whole chain, with images small
 * enough to work out by hand. Single steps go through below(), which allocates the next level and
 * has it written from the level above. The chain test instead lays all levels end to end in one
 * buffer, fills in the first and lets the rest be derived in place. Texels are interleaved bytes,
 * and the colour space decides whether the stored numbers or the light they stand for are
 * averaged.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "image/mip_levels.hpp"

namespace kestrune {
namespace {

using testing::ElementsAreArray;

// The output gets exactly the size of level 1, so a 3 x 2 image of three channels leaves room for
// one texel, 3 bytes.
std::vector<std::uint8_t> below(std::vector<std::uint8_t> texels, std::uint32_t width, std::uint32_t height,
                                std::uint32_t channels, TexelSpace space) {
    std::vector<std::uint8_t> level(std::size_t{mip_level_side(width, 1)} * mip_level_side(height, 1) * channels);
    write_next_mip_level(bytes_of(texels), width, height, channels, space, level);
    return level;
}

TEST(MipLevels, EachTexelIsTheMeanOfTheFourAboveItInLinearLightForColour) {
    const struct {
        std::vector<std::uint8_t> texels;
        std::uint32_t width, height, channels;
        TexelSpace space;
        // Means are taken per channel and rounded: in the two-channel case 10, 30, 50, 70 give 40
        // and 20, 40, 60, 80 give 50, while two 0 and two 255 give 127.5, kept as 128.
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
        {{10, 20, 30, 40, 50, 60, 70, 80}, 2, 2, 2, TexelSpace::Stored, {40, 50}},
        // The last column of an odd side is left out, and a side of one stays one.
        {{0, 0, 0, 255, 255, 255, 9, 9, 9, 0, 0, 0, 255, 255, 255, 9, 9, 9},
         3,
         2,
         3,
         TexelSpace::Srgb,
         {188, 188, 188}},
        {{10, 20, 90}, 3, 1, 1, TexelSpace::Stored, {15}},
        {{10, 20, 30, 40}, 1, 4, 1, TexelSpace::Stored, {15, 35}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(below(c.texels, c.width, c.height, c.channels, c.space), ElementsAreArray(c.expected));
    }
}

TEST(MipLevels, TheChainEndsAtOneTexelAndEachLevelIsMadeFromTheOneAboveIt) {
    const auto sizes = mip_chain_sizes(64, 16, 4);
    // The sides run 64 x 16, 32 x 8, 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1: the shorter one stays at
    // 1 while the longer goes on halving.
    ASSERT_EQ(sizes.size(), 7u);
    std::vector<std::uint8_t> grey(std::accumulate(sizes.begin(), sizes.end(), std::size_t{0}));
    // The lower levels start as zeros, so a level that is never written, or written at a wrong
    // offset, fails the check for 77 below.
    std::fill_n(grey.begin(), sizes[0], 77);
    fill_mip_chain(grey, 64, 16, 4, TexelSpace::Srgb);
    for (std::uint32_t level = 0; level < sizes.size(); ++level) {
        EXPECT_EQ(sizes[level], mip_level_side(64, level) * mip_level_side(16, level) * 4u);
    }
    EXPECT_TRUE(std::ranges::all_of(grey, [](std::uint8_t value) { return value == 77; }));

    // Four texels are followed by room for levels of two and one: 0, 40 give 20, 80, 120 give 100,
    // and those two give 60.
    std::vector<std::uint8_t> ramp{0, 40, 80, 120, 0, 0, 0};
    fill_mip_chain(ramp, 4, 1, 1, TexelSpace::Stored);
    EXPECT_THAT(ramp, ElementsAreArray({0, 40, 80, 120, 20, 100, 60}));
}

}  // namespace
}  // namespace kestrune
