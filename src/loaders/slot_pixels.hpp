#pragma once

#include "image/image.hpp"

// The pixel lists that material slots are made of: channels of decoded images, and images changed in their alpha.

namespace kestrune {

enum class ColorChannel : std::uint8_t { Red, Green, Blue, Alpha };

/// A value from 0 to 1 as the nearest byte. Values outside are clamped.
std::uint8_t unit_to_byte(float value);

/// Whether some pixel is not opaque.
bool has_alpha(const Image& image);

// One byte to a pixel.
Bulk<std::uint8_t> extract_channel(const Image& image, ColorChannel channel);
Bulk<std::uint8_t> extract_scaled_channel(const Image& image, ColorChannel channel, float factor);
/// One minus the channel times a factor that is clamped to 0..1.
Bulk<std::uint8_t> extract_inverted_channel(const Image& image, ColorChannel channel, float factor);
Bulk<std::uint8_t> extract_luminance(const Image& image);

/// The same colours with every alpha at 255.
Image opaque_rgba_pixels(const Image& image);

/// `color`, or white when it is null, with its alpha multiplied by a map of any size: by the map's alpha where it has
/// one, else by its brightness.
Image apply_opacity_map(const Image* color, const Image& opacity);

}  // namespace kestrune
