#pragma once

#include "base/bytes.hpp"
#include "base/function.hpp"
#include "base/result.hpp"
#include "image/image.hpp"

#include <cstdint>
#include <optional>

namespace kestrune {

/// A larger image is undecodable: as RGBA it would take more than 512 MiB.
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 27;

enum class ImageFormat { Png, Jpeg, Gif, WebP, Bmp, Ico, Tiff, Dds, Radiance, OpenExr, Pnm, Tga };

/// The encoding that the leading bytes announce. TGA has no signature and is known by a consistent header.
std::optional<ImageFormat> detect_image_format(ByteSpan bytes);

/// Decodes any `ImageFormat` by content into straight-alpha RGBA8 of at least one pixel.
/// Wider samples are narrowed, floats are clamped to 0..1, and an animation gives its first frame.
/// Safe on any input and from any thread.
Result<Image> decode_image_bytes(ByteSpan bytes);

/// Like `decode_image_bytes`, but fails unless `has_room` agrees to the number of pixels, before any is decoded.
Result<Image> decode_image_if(ByteSpan bytes, FunctionRef<bool(std::uint64_t)> has_room);

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const ImageSize&) const = default;
};

/// The size that `decode_image_bytes` would give, from the header alone where the format allows: none where it would
/// fail before its pixels. An image whose body is damaged can still fail to decode.
std::optional<ImageSize> read_image_size(ByteSpan bytes);

/// Like `decode_image_bytes`, for WebP alone.
Result<Image> decode_webp_rgba(ByteSpan bytes);

/// Decodes a Radiance RGBE picture, flat or run-length encoded, keeping its full range.
Result<HdrImage> decode_radiance(ByteSpan bytes);

}  // namespace kestrune
