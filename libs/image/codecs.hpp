#pragma once

#include "base/function.hpp"
#include "image/decode.hpp"

#include <algorithm>
#include <string_view>

/// The decoders behind `decode_image_bytes`. Each is handed only data that carries its signature.
namespace kestrune::codecs {

Result<Image> decode_png(ByteSpan bytes);
Result<Image> decode_jpeg(ByteSpan bytes);
Result<Image> decode_gif(ByteSpan bytes);
Result<Image> decode_bmp(ByteSpan bytes);
Result<Image> decode_ico(ByteSpan bytes);
Result<Image> decode_tiff(ByteSpan bytes);
Result<Image> decode_dds(ByteSpan bytes);
Result<Image> decode_openexr(ByteSpan bytes);
Result<Image> decode_pnm(ByteSpan bytes);
Result<Image> decode_tga(ByteSpan bytes);

bool has_tga_header(ByteSpan bytes);

/// Refuses a size without pixels or with more than `max_image_pixels`.
Result<> check_image_size(std::uint64_t width, std::uint64_t height);

/// An image of a checked size whose pixels are still to be written.
Result<Image> allocate_image(std::uint64_t width, std::uint64_t height);

inline const std::uint8_t* as_octets(ByteSpan bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }

/// The little-endian integer of `width` bytes at `offset`; bytes past the end count as zero.
inline std::uint32_t field(ByteSpan bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && offset + i < bytes.size(); ++i)
        value |= std::to_integer<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

/// 0..1 as 0..255, with NaN as 0.
inline std::uint8_t unit_to_byte(float value) {
    return value > 0.0f ? static_cast<std::uint8_t>(std::min(value, 1.0f) * 255.0f + 0.5f) : 0;
}

}  // namespace kestrune::codecs
