/*
 * Builds the smaller levels of a texture, where a texel is the rounded average of a 2x2 square in
 * the level above. Colours in sRGB are averaged as linear light through lookup tables, other
 * channels as plain bytes. Rows are shared out among threads, with a specialised loop for common
 * texel sizes and a general one for the rest. A whole chain lies in one buffer, largest level
 * first, and is filled level by level, since each one is made from the one before.
 */
#include "image/mip_levels.hpp"

#include <array>

#include "base/math.hpp"
#include "base/parallel.hpp"

namespace kestrune {
namespace {

constexpr std::uint32_t color_channels = 3;
/// Linear light in 16 bits keeps every step of the darkest sRGB values apart.
constexpr std::uint32_t linear_steps = 65535;

// to_linear takes a byte to 16-bit linear light, and to_srgb takes any 16-bit value back to a
// byte, so neither direction needs a power function per texel.
struct SrgbTables {
    std::array<std::uint16_t, 256> to_linear;
    std::vector<std::uint8_t> to_srgb = std::vector<std::uint8_t>(linear_steps + 1);
};

const SrgbTables& srgb_tables() {
    // Built on first use. The language makes threads that arrive meanwhile wait until the tables
    // are finished, and afterwards they are just read.
    static const SrgbTables tables = [] {
        SrgbTables made;
        for (std::uint32_t value = 0; value < 256; ++value) {
            made.to_linear[value] =
                static_cast<std::uint16_t>(std::lround(srgb_to_linear(static_cast<float>(value) / 255) * linear_steps));
        }
        for (std::uint32_t value = 0; value <= linear_steps; ++value) {
            made.to_srgb[value] =
                static_cast<std::uint8_t>(std::lround(linear_to_srgb(static_cast<float>(value) / linear_steps) * 255));
        }
        return made;
    }();
    return tables;
}

/// One row of the level below, from the rows `top` and `bottom` above it, for `Channels` bytes a texel and sides of two
/// texels or more. Written for the compiler, which unrolls the channels and vectorises the plain average: a level of
/// 1024 x 1024 texels took 3 to 4 times as long a channel at a time, and 2 to 3 times in sRGB.
template <std::uint32_t Channels, bool Srgb>
void write_row(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, std::uint32_t below_width,
               const SrgbTables& srgb) {
    for (std::uint32_t x = 0; x < below_width; ++x) {
        const std::uint8_t* t = top + std::size_t{x} * 2 * Channels;
        const std::uint8_t* b = bottom + std::size_t{x} * 2 * Channels;
        for (std::uint32_t c = 0; c < Channels; ++c) {
            // Srgb is known at compile time, so the plain version loses this branch. A fourth
            // channel is alpha, which is not encoded as sRGB and takes the plain average.
            if (Srgb && c < color_channels) {
                const std::uint32_t sum = srgb.to_linear[t[c]] + srgb.to_linear[t[c + Channels]] +
                                          srgb.to_linear[b[c]] + srgb.to_linear[b[c + Channels]];
                // Two black and two white texels sum to 131070 and give the linear value 32768,
                // which the table turns back into a byte. Averaging the bytes themselves would
                // give 128, which is too dark. The rounded result is at most 65535, the table's
                // last index.
                out[c] = srgb.to_srgb[(sum + 2) / 4];
            } else {
                out[c] = static_cast<std::uint8_t>((t[c] + t[c + Channels] + b[c] + b[c + Channels] + 2) / 4);
            }
        }
        out += Channels;
    }
}

/// Any texel and any side, a channel at a time.
void write_any_row(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out, std::uint32_t width,
                   std::uint32_t channels, std::span<const bool> in_srgb, const SrgbTables& srgb) {
    const std::uint32_t below_width = mip_level_side(width, 1);
    for (std::uint32_t c = 0; c < channels; ++c) {
        // Channels beyond the flags given count as plain data, so texels of more than four
        // channels work too.
        const bool is_srgb = c < in_srgb.size() && in_srgb[c];
        for (std::uint32_t x = 0; x < below_width; ++x) {
            // Clamping keeps both positions inside the row. With a width of 1, left and right are
            // the same texel, which then counts twice in the average.
            const std::size_t left = std::min(2 * x, width - 1) * channels + c;
            const std::size_t right = std::min(2 * x + 1, width - 1) * channels + c;
            auto& texel = out[std::size_t{x} * channels + c];
            if (is_srgb) {
                const std::uint32_t sum = srgb.to_linear[top[left]] + srgb.to_linear[top[right]] +
                                          srgb.to_linear[bottom[left]] + srgb.to_linear[bottom[right]];
                texel = srgb.to_srgb[(sum + 2) / 4];
            } else {
                texel = static_cast<std::uint8_t>((top[left] + top[right] + bottom[left] + bottom[right] + 2) / 4);
            }
        }
    }
}

// Picks the loop compiled for this channel count. Null means there is none, and the caller falls
// back to write_any_row.
template <bool Srgb>
auto row_writer(std::uint32_t channels)
    -> void (*)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::uint32_t, const SrgbTables&) {
    switch (channels) {
        case 1: return write_row<1, Srgb>;
        case 2: return write_row<2, Srgb>;
        case 3: return write_row<3, Srgb>;
        case 4: return write_row<4, Srgb>;
        default: return nullptr;
    }
}

}  // namespace

// `below` must have room for the whole smaller level and must not overlap `texels`, since rows are
// written while others are still being read.
void write_next_mip_level(ByteSpan texels, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                          TexelSpace space, std::span<std::uint8_t> below) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(texels.data());
    const std::uint32_t below_width = mip_level_side(width, 1), below_height = mip_level_side(height, 1);
    const std::size_t stride = std::size_t{width} * channels;
    const auto& srgb = srgb_tables();
    // Which of a texel's channels are colours in sRGB.
    std::array<bool, 4> in_srgb{};
    for (std::uint32_t c = 0; c < std::min(channels, 4u); ++c)
        in_srgb[c] = space == TexelSpace::Srgb && c < color_channels;
    // A side of one texel is its own neighbour; wider ones never reach past their last texel.
    const auto write = width < 2                   ? nullptr
                       : space == TexelSpace::Srgb ? row_writer<true>(channels)
                                                   : row_writer<false>(channels);

    parallel_ranges(below_height, [&](std::size_t begin, std::size_t end) {
        for (auto y = begin; y < end; ++y) {
            // Clamping rows here lets both writers handle a height of 1: top and bottom are then
            // the same row. Just the width needs the general writer.
            const auto* top = in + std::min<std::size_t>(2 * y, height - 1) * stride;
            const auto* bottom = in + std::min<std::size_t>(2 * y + 1, height - 1) * stride;
            // Output rows do not overlap, so the threads need no lock.
            auto* out = below.data() + y * below_width * channels;
            if (write) {
                write(top, bottom, out, below_width, srgb);
            } else {
                write_any_row(top, bottom, out, width, channels, in_srgb, srgb);
            }
        }
    });
}

// Gives the bytes of each level down to a single texel. A 4x2 image with 3 channels gives 24, 6
// and 3.
std::vector<std::size_t> mip_chain_sizes(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    std::vector<std::size_t> sizes{std::size_t{width} * height * channels};
    // Goes on until both sides are 1, so a long narrow image keeps shrinking along its longer
    // side.
    for (; width > 1 || height > 1; width = mip_level_side(width, 1), height = mip_level_side(height, 1)) {
        sizes.push_back(std::size_t{mip_level_side(width, 1)} * mip_level_side(height, 1) * channels);
    }
    return sizes;
}

// The chain must hold the sum of mip_chain_sizes, with the first level already filled in. The rest
// is overwritten.
void fill_mip_chain(std::span<std::uint8_t> chain, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                    TexelSpace space) {
    const auto sizes = mip_chain_sizes(width, height, channels);
    std::size_t offset = 0;
    for (std::uint32_t level = 1; level < sizes.size(); ++level) {
        const auto above = chain.subspan(offset, sizes[level - 1]);
        // Moves past the level just read, so the offset now marks where the new level starts.
        // Levels follow one another without padding.
        offset += above.size();
        write_next_mip_level(bytes_of(above), mip_level_side(width, level - 1), mip_level_side(height, level - 1),
                             channels, space, chain.subspan(offset, sizes[level]));
    }
}

}  // namespace kestrune
