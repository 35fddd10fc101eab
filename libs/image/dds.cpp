/*
 * Decodes the first surface of a DDS file, either block-compressed or stored as plain pixels with
 * a bit mask for each channel. The entry point checks the size, then the header flags choose the
 * path. Compressed data is unpacked as blocks of 4x4 texels, colours first and alpha over them,
 * and cropped to the image. Both paths compare the data they need with the file's length before
 * they allocate, and leave whatever follows the surface unread.
 */
#include "image/codecs.hpp"

#include <array>

namespace kestrune::codecs {
namespace {

constexpr std::size_t header_size = 128;
constexpr std::size_t dx10_header_size = 148;
constexpr std::uint32_t has_alpha_flag = 0x1;
constexpr std::uint32_t four_cc_flag = 0x4;
constexpr std::uint32_t luminance_flag = 0x20000;

using Rgba = std::array<std::uint8_t, 4>;
using Block = std::array<Rgba, 16>;

// The order matters: compression_of casts a number from 0 to 2 straight to this type.
enum class Compression { Bc1, Bc2, Bc3 };

// A DX10 file names its format by number instead of by letters. Code 77, for example, gives (77 -
// 70) / 3 = 2, which is Bc3.
Result<Compression> compression_of(std::string_view four_cc, std::uint32_t dxgi_format) {
    if (four_cc == "DXT1") return Compression::Bc1;
    if (four_cc == "DXT3") return Compression::Bc2;
    if (four_cc == "DXT5") return Compression::Bc3;
    // From 70 on, each of the three has a typeless, a linear and an sRGB code.
    if (four_cc == "DX10" && dxgi_format >= 70 && dxgi_format <= 78)
        return static_cast<Compression>((dxgi_format - 70) / 3);
    return fail("DDS: unsupported compression");
}

/// The bits under `mask`, stretched to 0..255.
std::uint8_t masked_channel(std::uint32_t pixel, std::uint32_t mask) {
    // The value and its mask carry the same shift, so it cancels out in the division. Under mask
    // 0xf800 the pixel 0x8000 gives (32768 * 255 + 31744) / 63488 = 132. A mask may use all 32
    // bits, hence the 64-bit product. The zero mask of an absent channel gives 0.
    return mask == 0 ? 0 : static_cast<std::uint8_t>((std::uint64_t{pixel & mask} * 255 + mask / 2) / mask);
}

Rgba from_565(std::uint32_t color) {
    return {masked_channel(color, 0xf800), masked_channel(color, 0x07e0), masked_channel(color, 0x001f), 255};
}

// Lies `step` parts out of `steps` on the way from a to b, rounded to the nearest value.
std::uint8_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t step, std::uint32_t steps) {
    return static_cast<std::uint8_t>((a * (steps - step) + b * step + steps / 2) / steps);
}

// Eight bytes hold two 5-6-5 colours and sixteen 2-bit indices. The other two palette entries are
// derived from the stored colours.
Block decode_colors(ByteSpan data, bool may_be_transparent) {
    const auto first = field(data, 0, 2), second = field(data, 2, 2);
    // The order of the two raw colours is itself the switch: if the first is not the larger, the
    // palette has one midpoint, and its last entry is transparent black.
    const bool three_colors = may_be_transparent && first <= second;
    std::array<Rgba, 4> palette{from_565(first), from_565(second)};
    for (std::size_t c = 0; c < 4; ++c) {
        palette[2][c] = blend(palette[0][c], palette[1][c], 1, three_colors ? 2 : 3);
        palette[3][c] = three_colors ? 0 : blend(palette[0][c], palette[1][c], 2, 3);
    }
    Block block;
    const auto indices = field(data, 4, 4);
    // Texel 0 has the lowest two bits, and texels run along the rows from the top.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = palette[indices >> (2 * i) & 3];
    return block;
}

// Two texels share a byte, the even one in the low half. A stored 8 becomes (8 * 255 + 7) / 15 =
// 136.
std::uint8_t explicit_alpha(ByteSpan data, std::size_t texel) {
    return masked_channel(field(data, texel / 2, 1), texel % 2 ? 0xf0 : 0x0f);
}

std::uint8_t interpolated_alpha(ByteSpan data, std::size_t texel) {
    const auto first = field(data, 0, 1), second = field(data, 1, 1);
    // Eight 3-bit indices fill exactly three bytes, so reading three at once keeps an index from
    // being split. Texel 9 reads from byte 5 and shifts by 3.
    const auto index = field(data, 2 + texel / 8 * 3, 3) >> (texel % 8 * 3) & 7;
    if (index < 2) return static_cast<std::uint8_t>(index == 0 ? first : second);
    // With the larger end first, indices 2 to 7 are six steps between the ends. Otherwise 2 to 5
    // are four steps, and 6 and 7 are fully transparent and fully opaque.
    if (first > second) return blend(first, second, index - 1, 7);
    if (index < 6) return blend(first, second, index - 1, 5);
    return index == 6 ? 0 : 255;
}

Block decode_block(ByteSpan data, Compression compression) {
    if (compression == Compression::Bc1) return decode_colors(data, true);
    // The first eight bytes hold alpha and the last eight the colours. These formats have no
    // transparent palette entry, so the order of the two colours means nothing here.
    auto block = decode_colors(data.subspan(8), false);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i][3] = compression == Compression::Bc2 ? explicit_alpha(data, i) : interpolated_alpha(data, i);
    return block;
}

Result<Image> decode_compressed(ByteSpan bytes, std::uint32_t width, std::uint32_t height) {
    const auto four_cc = as_text(bytes).substr(84, 4);
    const auto compression = TRY(compression_of(four_cc, field(bytes, header_size, 4)));
    const std::size_t block_size = compression == Compression::Bc1 ? 8 : 16;
    // Sides round up to whole blocks: a width of 5 takes 2 columns, and texels 5 to 7 are dropped
    // when the block is copied.
    const std::size_t columns = (std::size_t{width} + 3) / 4, rows = (std::size_t{height} + 3) / 4;
    const auto offset = four_cc == "DX10" ? dx10_header_size : header_size;
    if (offset + columns * rows * block_size > bytes.size()) return fail("DDS: truncated");
    auto image = TRY(allocate_image(width, height));

    for (std::size_t b = 0; b < columns * rows; ++b) {
        const auto block = decode_block(bytes.subspan(offset + b * block_size, block_size), compression);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const auto x = b % columns * 4 + i % 4, y = b / columns * 4 + i / 4;
            if (x < image.width && y < image.height)
                std::ranges::copy(block[i], &image.pixels[(y * image.width + x) * 4]);
        }
    }
    return image;
}

Result<Image> decode_masked(ByteSpan bytes, std::uint32_t flags, std::uint32_t width, std::uint32_t height) {
    const std::size_t pixel_size = field(bytes, 88, 4) / 8;
    const auto count = std::size_t{width} * height;
    if (pixel_size < 1 || pixel_size > 4) return fail("DDS: unsupported pixel format");
    if (header_size + count * pixel_size > bytes.size()) return fail("DDS: truncated");
    auto image = TRY(allocate_image(width, height));

    std::array masks{field(bytes, 92, 4), field(bytes, 96, 4), field(bytes, 100, 4), field(bytes, 104, 4)};
    // Grey files describe their one channel in the first mask, so green and blue borrow it. The
    // alpha mask stays as read.
    if (flags & luminance_flag) masks[1] = masks[2] = masks[0];
    for (std::size_t i = 0; i < count; ++i) {
        const auto pixel = field(bytes, header_size + i * pixel_size, pixel_size);
        for (std::size_t c = 0; c < 4; ++c) image.pixels[i * 4 + c] = masked_channel(pixel, masks[c]);
        // Without the flag the alpha mask means nothing, so the pixel is made opaque.
        if (!(flags & has_alpha_flag)) image.pixels[i * 4 + 3] = 255;
    }
    return image;
}

}  // namespace

Result<Image> decode_dds(ByteSpan bytes) {
    if (bytes.size() < header_size) return fail("DDS: truncated");
    const auto width = field(bytes, 16, 4), height = field(bytes, 12, 4);
    // Checked before the data is measured against it, so that the sizes below cannot overflow.
    TRY(check_image_size(width, height));
    const auto flags = field(bytes, 80, 4);
    return flags & four_cc_flag ? decode_compressed(bytes, width, height) : decode_masked(bytes, flags, width, height);
}

}  // namespace kestrune::codecs
