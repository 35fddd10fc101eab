#pragma once

#include "image/image.hpp"

#include <cstdint>
#include <optional>

namespace kestrune {

/// Scales a non-empty image to a non-zero size with a separable triangle filter, each channel on its own.
Image resample_image(const Image& image, std::uint32_t width, std::uint32_t height);

/// Shrinks or enlarges with filtering until the longer side is `size`, keeping the aspect ratio.
/// An empty image stays empty.
Image make_square_preview(const Image& image, std::uint32_t size);

/// A quick reduction to at most `target` pixels a side that keeps every n-th pixel and never enlarges.
/// Samples beyond the end of the pixel list are opaque black; an empty image gives nothing.
std::optional<Image> downsample_rgba_image(const Image& image, std::uint32_t target);

}  // namespace kestrune
