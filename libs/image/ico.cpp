/*
 * Decodes the best picture in an icon file. It picks the largest usable directory entry and passes
 * a PNG straight to its decoder. Any other entry is treated as a bitmap without a file header: one
 * is put in front, the doubled height is halved, and the BMP decoder does the rest. The icon's own
 * 1-bit mask then supplies transparency for depths that have no alpha.
 */
#include "image/codecs.hpp"

namespace kestrune::codecs {
namespace {

constexpr std::size_t directory_offset = 6;
constexpr std::size_t directory_entry_size = 16;
constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;

/// The data of the icon with the most pixels, and among those the most colours.
Result<ByteSpan> largest_icon(ByteSpan bytes) {
    ByteSpan best;
    std::pair<std::uint32_t, std::uint32_t> best_rank;
    for (std::size_t i = 0; i < field(bytes, 4, 2); ++i) {
        const auto entry = directory_offset + i * directory_entry_size;
        // A side of 256 is stored as 0.
        const auto side = [&](std::size_t at) { return (field(bytes, entry + at, 1) + 255) % 256 + 1; };
        // Pairs compare by area first and by bit depth second. The skip below also covers equal
        // ranks, so the earlier of two equal entries wins.
        const std::pair rank{side(0) * side(1), field(bytes, entry + 6, 2)};
        const std::size_t size = field(bytes, entry + 8, 4);
        const std::size_t offset = field(bytes, entry + 12, 4);
        // A damaged entry is passed over, so a smaller intact one can still be used.
        if (size < info_header_size || offset + size > bytes.size() || rank <= best_rank) continue;
        best = bytes.subspan(offset, size);
        best_rank = rank;
    }
    if (best.empty()) return fail("ICO: no image");
    return best;
}

void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>(value >> (8 * i));
}

// Rows are padded to a multiple of four bytes: 33 bits take 8.
std::size_t padded_row_size(std::size_t bits) { return (bits + 31) / 32 * 4; }

void apply_mask(Image& image, ByteSpan icon, std::size_t mask_offset) {
    for (std::size_t y = 0; y < image.height; ++y) {
        // Mask rows run from bottom to top while the image runs from top to bottom. A set bit
        // makes its pixel transparent, with the leftmost pixel in the highest bit.
        const auto row = mask_offset + (image.height - 1 - y) * padded_row_size(image.width);
        for (std::size_t x = 0; x < image.width; ++x)
            if (field(icon, row + x / 8, 1) & (0x80u >> (x % 8))) image.pixels[(y * image.width + x) * 4 + 3] = 0;
    }
}

/// An icon's bitmap lacks the file header, and its height also counts the 1-bit mask that follows the colours.
Result<Image> decode_icon_bitmap(ByteSpan icon) {
    const auto depth = field(icon, 14, 2);
    const auto listed_colors = field(icon, 32, 4);
    // Palette entries take four bytes, and a listed count of 0 means the full palette: at depth 4
    // that is 16 colours, or 64 bytes.
    const auto palette_size = depth > 8 ? 0 : 4 * (listed_colors != 0 ? listed_colors : 1u << depth);
    const auto pixel_offset = field(icon, 0, 4) + palette_size;

    Bytes file(file_header_size + icon.size());
    std::ranges::copy(icon, file.begin() + file_header_size);
    put_u32(file, 0, 'B' | 'M' << 8);
    put_u32(file, 10, file_header_size + pixel_offset);
    // A stored height of 64 means 32 rows of colour and 32 of mask.
    put_u32(file, file_header_size + 8, field(icon, 8, 4) / 2);

    auto image = TRY(decode_bmp(file));
    // At 32 bits the alpha comes with the pixels. Below that, the mask starts right after the last
    // padded colour row.
    if (depth < 32)
        apply_mask(image, icon, pixel_offset + padded_row_size(std::size_t{image.width} * depth) * image.height);
    return image;
}

}  // namespace

Result<Image> decode_ico(ByteSpan bytes) {
    const auto icon = TRY(largest_icon(bytes));
    return detect_image_format(icon) == ImageFormat::Png ? decode_png(icon) : decode_icon_bitmap(icon);
}

}  // namespace kestrune::codecs
