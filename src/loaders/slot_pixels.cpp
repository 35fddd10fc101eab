/*
 * Derives new pixel lists from images of four bytes to a pixel, leaving the source untouched.
 * Single channels go through a table of 256 results, while luminance, opaque copies and opacity
 * maps are worked out pixel by pixel. The loops run in parallel without locks, since each index
 * writes only its own output.
 */
#include "loaders/slot_pixels.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "base/math.hpp"
#include "base/parallel.hpp"

namespace kestrune {
namespace {

constexpr std::size_t alpha_offset = 3;

/// Every byte of the channel through `convert`, which is called only once for each of the 256 values.
template <class Convert>
Bulk<std::uint8_t> convert_channel(const Image& image, ColorChannel channel, Convert convert) {
    std::array<std::uint8_t, 256> table;
    for (std::size_t value = 0; value < table.size(); ++value) table[value] = convert(static_cast<std::uint8_t>(value));

    Bulk<std::uint8_t> values(image.pixel_count());
    parallel_ranges(values.size(), [&](std::size_t begin, std::size_t end) {
        // The enum's value is the byte's offset in a pixel, so its order must stay red, green,
        // blue, alpha. Blue of pixel 2 is byte 2 + 2 * 4 = 10.
        const auto* in = image.pixels.data() + static_cast<std::size_t>(channel);
        auto* out = values.data();
        for (auto i = begin; i < end; ++i) out[i] = table[in[i * 4]];
    });
    return values;
}

}  // namespace

// Halves round up: 0.5 becomes 127.5 and then 128. A value of 1.2 gives 306, which saturates to
// 255.
std::uint8_t unit_to_byte(float value) { return saturating_cast<std::uint8_t>(std::round(value * 255.0f)); }

bool has_alpha(const Image& image) {
    std::atomic<bool> found = false;
    parallel_ranges(image.pixel_count(), [&](std::size_t begin, std::size_t end) {
        // The flag is read once for a range, which keeps the atomic out of the inner loop; ranges
        // that start after a hit are skipped.
        if (found) return;
        // The bits stay at 255 only if each alpha is 255, so one AND per pixel replaces a branch.
        // An image without pixels counts as opaque.
        std::uint8_t common_bits = UINT8_MAX;
        for (auto i = begin; i < end; ++i) common_bits &= image.pixels[i * 4 + alpha_offset];
        if (common_bits != UINT8_MAX) found = true;
    });
    return found;
}

Bulk<std::uint8_t> extract_channel(const Image& image, ColorChannel channel) {
    return convert_channel(image, channel, [](std::uint8_t value) { return value; });
}

Bulk<std::uint8_t> extract_scaled_channel(const Image& image, ColorChannel channel, float factor) {
    return convert_channel(image, channel, [&](std::uint8_t value) { return unit_to_byte(value / 255.0f * factor); });
}

Bulk<std::uint8_t> extract_inverted_channel(const Image& image, ColorChannel channel, float factor) {
    return convert_channel(image, channel, [&](std::uint8_t value) -> std::uint8_t {
        // The factor is applied before the inversion: 200 at a factor of 0.5 is 100 and becomes
        // 155, and a factor of 0 gives 255 everywhere. The clamped byte keeps the subtraction from
        // going below zero.
        return UINT8_MAX - unit_to_byte(value / 255.0f * factor);
    });
}

Bulk<std::uint8_t> extract_luminance(const Image& image) {
    Bulk<std::uint8_t> values(image.pixel_count());
    parallel_for(values.size(), [&](std::size_t i) { values[i] = image.luminance_at(i); });
    return values;
}

Image opaque_rgba_pixels(const Image& image) {
    Image opaque{image.width, image.height, Bulk<std::uint8_t>(image.pixels.size())};
    parallel_for(image.pixel_count(), [&](std::size_t i) {
        std::copy_n(&image.pixels[i * 4], 3, &opaque.pixels[i * 4]);
        opaque.pixels[i * 4 + alpha_offset] = UINT8_MAX;
    });
    return opaque;
}

Image apply_opacity_map(const Image* color, const Image& opacity) {
    constexpr std::array<std::uint8_t, 4> white{UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX};

    // Decided once for the whole map: a single pixel that is not opaque makes alpha the source for
    // all of them.
    const bool in_alpha = has_alpha(opacity);
    Image result{color ? color->width : opacity.width, color ? color->height : opacity.height};
    result.pixels.resize(result.pixel_count() * 4);
    parallel_for(result.pixel_count(), [&](std::size_t i) {
        // Takes the nearest lower texel and stays below the map's width: a map 2 wide under a
        // result 4 wide is read at 0, 0, 1, 1.
        const auto x = i % result.width * opacity.width / result.width;
        const auto y = i / result.width * opacity.height / result.height;
        const auto* map = &opacity.pixels[(y * opacity.width + x) * 4];
        const int coverage = in_alpha ? map[alpha_offset] : (map[0] + map[1] + map[2]) / 3;

        auto* out = &result.pixels[i * 4];
        std::copy_n(color ? &color->pixels[i * 4] : white.data(), 4, out);
        // A coverage of 255 leaves alpha as it was; otherwise the fraction is cut off, so 128 *
        // 128 / 255 gives 64.
        out[alpha_offset] = static_cast<std::uint8_t>(out[alpha_offset] * coverage / UINT8_MAX);
    });
    return result;
}

}  // namespace kestrune
