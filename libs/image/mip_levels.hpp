#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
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
/// the last row or column of an odd side left out. `texels` holds at least the level's bytes, `below` the next one's.
void write_next_mip_level(ByteSpan texels, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                          TexelSpace space, std::span<std::uint8_t> below);

/// The bytes of each level from `width` x `height` down to 1 x 1, the first one first.
std::vector<std::size_t> mip_chain_sizes(std::uint32_t width, std::uint32_t height, std::uint32_t channels);

/// Fills every level of a chain but the first, which `chain` begins with; each level follows the one above it without a
/// gap, as `mip_chain_sizes` gives them.
void fill_mip_chain(std::span<std::uint8_t> chain, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                    TexelSpace space);

}  // namespace kestrune
