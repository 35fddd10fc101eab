#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/bulk.hpp"
#include "base/bytes.hpp"

namespace kestrune {

/// How the first three channels of a texel are averaged: as they are stored, or as sRGB, in linear light.
enum class TexelSpace : std::uint8_t { Stored, Srgb };

/// The size of mipmap level `level` along one side: halved and rounded down at each step, and never 0.
constexpr std::uint32_t mip_level_side(std::uint32_t side, std::uint32_t level) {
    return level >= 32 ? 1 : std::max(side >> level, std::uint32_t{1});
}

/// The level below one of `width` x `height` texels of `channels` bytes: each texel the mean of the 2 x 2 above it,
/// the last row or column of an odd side left out. `texels` holds at least the level's bytes.
Bulk<std::uint8_t> next_mip_level(ByteSpan texels, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                  TexelSpace space);

/// Every level below the given one, down to 1 x 1.
std::vector<Bulk<std::uint8_t>> mip_levels_below(ByteSpan texels, std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t channels, TexelSpace space);

}  // namespace kestrune
