#include "image/codecs.hpp"
#include "image/encode.hpp"

#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace kestrune {
namespace {

using Context = Owned<spng_ctx, spng_ctx_free>;

/// Compressed text and profile chunks are inflated while the header is read.
constexpr std::size_t max_metadata_bytes = std::size_t{64} << 20;
/// Deflate makes at most 1032 bytes of one: a match of 258 bytes coded in two bits.
constexpr std::uint64_t max_inflation = 1032;

std::uint64_t channels_of(std::uint8_t color_type) {
    switch (color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

/// The stored rows hold every sample's bits, interlaced or not, and all of them come out of the file's data.
Result<> check_data_holds(const spng_ihdr& header, ByteSpan bytes) {
    TRY(codecs::check_image_size(header.width, header.height));
    const auto sample_bits =
        std::uint64_t{header.width} * header.height * channels_of(header.color_type) * header.bit_depth;
    if (sample_bits / 8 > max_inflation * bytes.size()) return fail("PNG: truncated");
    return {};
}

Result<> check(int status) {
    if (status != SPNG_OK) return fail("PNG: {}", spng_strerror(status));
    return {};
}

std::uint32_t big_endian(ByteSpan bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | std::to_integer<std::uint32_t>(bytes[offset + i]);
    return value;
}

/// The data of the image's IDAT chunks, one after another; none where some chunk runs past the file or fails its check
/// sum.
std::optional<Bulk<std::byte>> image_data(ByteSpan bytes) {
    constexpr std::size_t signature_size = 8, frame_size = 12;
    Bulk<std::byte> data;
    for (std::size_t at = signature_size; at + frame_size <= bytes.size();) {
        const std::size_t length = big_endian(bytes, at);
        if (length > bytes.size() - at - frame_size) return std::nullopt;
        const auto typed = bytes.subspan(at + 4, 4 + length);
        const auto type = as_text(typed.first(4));
        if (type == "IEND") break;
        if (type == "IDAT") {
            if (libdeflate_crc32(0, typed.data(), typed.size()) != big_endian(bytes, at + 8 + length))
                return std::nullopt;
            data.insert(data.end(), typed.begin() + 4, typed.end());
        }
        at += frame_size + length;
    }
    return data;
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

/// Undoes each row's filter in place. False for a filter that does not exist.
bool unfilter(std::span<std::uint8_t> rows, std::size_t stride, std::size_t texel) {
    const std::size_t row_size = stride + 1;
    const std::vector<std::uint8_t> none(stride);
    const std::uint8_t* above = none.data();
    for (std::size_t start = 0; start < rows.size(); start += row_size) {
        const auto filter = rows[start];
        auto* row = rows.data() + start + 1;
        const auto left = [&](std::size_t i) { return i >= texel ? row[i - texel] : 0; };
        const auto up_left = [&](std::size_t i) { return i >= texel ? above[i - texel] : 0; };
        switch (filter) {
            case 0: break;
            case 1:
                for (std::size_t i = texel; i < stride; ++i) row[i] += row[i - texel];
                break;
            case 2:
                for (std::size_t i = 0; i < stride; ++i) row[i] += above[i];
                break;
            case 3:
                for (std::size_t i = 0; i < stride; ++i) row[i] += static_cast<std::uint8_t>((left(i) + above[i]) / 2);
                break;
            case 4:
                for (std::size_t i = 0; i < stride; ++i) {
                    const int a = left(i), b = above[i], c = up_left(i);
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    row[i] += static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
                }
                break;
            default: return false;
        }
        above = row;
    }
    return true;
}

/// The rows as RGBA. They may lie in the image's own pixels: from the last texel back, each is read before what it
/// becomes overwrites anything but filter bytes.
void expand_to_rgba(const std::uint8_t* rows, std::size_t stride, std::size_t channels, Image& image) {
    for (std::size_t y = image.height; y-- > 0;) {
        const auto* row = rows + y * (stride + 1) + 1;
        for (std::size_t x = image.width; x-- > 0;) {
            const auto* in = row + x * channels;
            const bool is_grey = channels < 3;
            const std::uint8_t alpha = channels == 2 ? in[1] : channels == 4 ? in[3] : UINT8_MAX;
            const std::array texel{in[0], is_grey ? in[0] : in[1], is_grey ? in[0] : in[2], alpha};
            std::copy(texel.begin(), texel.end(), image.pixels.data() + (y * image.width + x) * 4);
        }
    }
}

/// The commonest PNG, of 8 bits a sample, not interlaced, without a palette or a transparent colour, inflated in one
/// call and unfiltered here: four times as fast as the general decoder. False where anything is amiss, for that one to
/// judge.
bool decode_plain_png(spng_ctx* png, const spng_ihdr& header, ByteSpan bytes, Image& image) {
    const auto channels = channels_of(header.color_type);
    spng_trns transparent{};
    if (header.bit_depth != 8 || header.interlace_method != 0 || header.color_type == SPNG_COLOR_TYPE_INDEXED ||
        spng_get_trns(png, &transparent) != SPNG_ECHUNKAVAIL) {
        return false;
    }
    const auto data = image_data(bytes);
    if (!data) return false;
    const std::size_t stride = std::size_t{header.width} * channels;
    // Rows of up to three channels and their filter bytes fit in the image's pixels, and are inflated there.
    const std::size_t rows_size = (stride + 1) * header.height;
    Bulk<std::uint8_t> apart(rows_size <= image.pixels.size() ? 0 : rows_size);
    const std::span rows(apart.empty() ? image.pixels.data() : apart.data(), rows_size);
    thread_local const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(
        libdeflate_alloc_decompressor());
    if (!inflater || libdeflate_zlib_decompress(inflater.get(), data->data(), data->size(), rows.data(), rows.size(),
                                                nullptr) != LIBDEFLATE_SUCCESS) {
        return false;
    }
    if (!unfilter(rows, stride, channels)) return false;
    expand_to_rgba(rows.data(), stride, channels, image);
    return true;
}

}  // namespace

Result<Image> codecs::decode_png(ByteSpan bytes) {
    const Context png(spng_ctx_new(0));
    TRY(check(spng_set_chunk_limits(png.get(), max_metadata_bytes, max_metadata_bytes)));
    TRY(check(spng_set_png_buffer(png.get(), bytes.data(), bytes.size())));
    spng_ihdr header{};
    TRY(check(spng_get_ihdr(png.get(), &header)));
    TRY(check_data_holds(header, bytes));
    auto image = TRY(allocate_image(header.width, header.height));
    if (decode_plain_png(png.get(), header, bytes, image)) return image;
    TRY(check(
        spng_decode_image(png.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)));
    return image;
}

Result<Bytes> encode_png(const Image& image) {
    const Context png(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ihdr header{};
    header.width = image.width;
    header.height = image.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    TRY(check(spng_set_option(png.get(), SPNG_ENCODE_TO_BUFFER, 1)));
    TRY(check(spng_set_ihdr(png.get(), &header)));
    TRY(check(
        spng_encode_image(png.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)));

    std::size_t size = 0;
    int status = SPNG_OK;
    const Owned<std::byte, free> encoded(static_cast<std::byte*>(spng_get_png_buffer(png.get(), &size, &status)));
    TRY(check(status));
    return to_bytes({encoded.get(), size});
}

}  // namespace kestrune
