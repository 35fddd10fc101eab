#pragma once

#include <cstdint>

#include "base/bulk.hpp"

namespace kestrune {

/// RGBA with 8 bits to a channel and straight alpha; rows run from top to bottom without gaps.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bulk<std::uint8_t> pixels;

    std::size_t pixel_count() const { return std::size_t{width} * height; }

    /// With the weights of Rec. 709.
    std::uint8_t luminance_at(std::size_t pixel) const {
        const auto* rgb = &pixels[4 * pixel];
        return static_cast<std::uint8_t>((2126 * rgb[0] + 7152 * rgb[1] + 722 * rgb[2]) / 10000);
    }
};

/// Linear RGB, three floats to a pixel; rows run from top to bottom without gaps.
struct HdrImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bulk<float> pixels;
};

}  // namespace kestrune
