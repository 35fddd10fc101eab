#pragma once

#include "image/image.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace kestrune {

/// Scales a non-empty image to a non-zero size with a separable triangle filter, each channel on its own.
Image resample_image(const Image& image, std::uint32_t width, std::uint32_t height);

/// Shrinks or enlarges with filtering until the longer side is `size`, keeping the aspect ratio.
/// An empty image stays empty.
Image make_square_preview(const Image& image, std::uint32_t size);

/// A quick reduction to at most `target` pixels a side that keeps every n-th pixel and never enlarges.
/// `pixels` is RGBA, or grey when it has one byte to a pixel; it must not be empty.
Image downsample_rgba_image(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                            std::uint32_t target);

}  // namespace kestrune
