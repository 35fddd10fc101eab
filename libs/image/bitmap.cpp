/*
 * Decodes GIF, BMP and TGA data through a private copy of stb_image. Each decoder estimates from
 * the header and the length of the data how many pixels the bytes could encode at most, and passes
 * that bound to one shared routine. The routine reads the size, refuses one beyond the bound,
 * allocates the image and then decodes, so a short file cannot claim a huge picture. TGA has no
 * signature, so its header test also serves format detection.
 */
#include "image/codecs.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_ASSERT(condition) ((void)0)
#include <stb/stb_image.h>

#include <limits>

namespace kestrune::codecs {
namespace {

constexpr std::size_t tga_header_size = 18;
constexpr std::uint32_t tga_run_length_flag = 8;
constexpr std::uint64_t tga_longest_run = 128;
/// A 12-bit LZW code stands for at most 4096 pixels.
constexpr std::uint64_t gif_max_pixels_per_byte = 4096;

/// stb_image reads zeros past the end of its input, so the size is first held against the most pixels
/// that the bytes could encode.
Result<Image> decode_with_stb(ByteSpan bytes, std::string_view format, std::uint64_t pixel_capacity) {
    if (bytes.size() > std::numeric_limits<int>::max()) return fail("{}: file is too large", format);
    const auto size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(as_octets(bytes), size, &width, &height, &channels))
        return fail("{}: invalid header", format);

    // A bitmap stored top row first has a negative height.
    const auto rows = std::uint64_t(std::abs(std::int64_t{height}));
    if (std::uint64_t(std::uint32_t(width)) * rows > pixel_capacity) return fail("{}: truncated", format);
    auto image = TRY(allocate_image(std::uint32_t(width), rows));

    const Owned<stbi_uc, stbi_image_free> pixels(
        stbi_load_from_memory(as_octets(bytes), size, &width, &height, &channels, 4));
    // stb_image reports the size again while decoding. It must match the header's, because the
    // copy below takes its length from the image allocated earlier.
    if (!pixels || std::uint32_t(width) != image.width || std::uint32_t(height) != image.height)
        return fail("{}: invalid image data", format);
    std::copy_n(pixels.get(), image.pixels.size(), image.pixels.data());
    return image;
}

std::size_t bytes_after(ByteSpan bytes, std::size_t offset) { return bytes.size() - std::min(offset, bytes.size()); }

}  // namespace

Result<Image> decode_gif(ByteSpan bytes) {
    return decode_with_stb(bytes, "GIF", bytes.size() * gif_max_pixels_per_byte);
}

Result<Image> decode_bmp(ByteSpan bytes) {
    // A core header is 12 bytes long and keeps the bit depth at offset 24, the longer ones at 28.
    // A depth of 0 counts as 1, which avoids a division by zero and gives the loosest bound.
    const bool core_header = field(bytes, 14, 4) == 12;
    const auto bits_per_pixel = std::max(field(bytes, core_header ? 24 : 28, 2), 1u);
    return decode_with_stb(bytes, "BMP", bytes_after(bytes, field(bytes, 10, 4)) * 8 / bits_per_pixel);
}

bool has_tga_header(ByteSpan bytes) {
    if (bytes.size() <= tga_header_size || field(bytes, 12, 2) == 0 || field(bytes, 14, 2) == 0) return false;
    const auto has_palette = field(bytes, 1, 1);
    const auto depth = field(bytes, 16, 1);
    // Clearing the run-length flag folds types 9, 10 and 11 onto 1, 2 and 3: palette, true colour
    // and grey.
    switch (field(bytes, 2, 1) & ~tga_run_length_flag) {
        case 1: return has_palette == 1 && (depth == 8 || depth == 16);
        case 2: return has_palette == 0 && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
        case 3: return has_palette == 0 && (depth == 8 || depth == 16);
        default: return false;
    }
}

// Needs a header that has_tga_header accepts, since a depth of 0 would divide by zero. Bits round
// up to whole bytes, so a depth of 15 takes 2.
Result<Image> decode_tga(ByteSpan bytes) {
    const auto stored_pixels =
        bytes_after(bytes, tga_header_size + field(bytes, 0, 1)) / ((field(bytes, 16, 1) + 7) / 8);
    const bool run_length = field(bytes, 2, 1) & tga_run_length_flag;
    // A packet can repeat one stored pixel 128 times, so 10 stored pixels may stand for 1280.
    return decode_with_stb(bytes, "TGA", run_length ? stored_pixels * tga_longest_run : stored_pixels);
}

}  // namespace kestrune::codecs
