#include "image/codecs.hpp"
#include "image/encode.hpp"

#include <spng.h>

#include <cstdlib>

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

}  // namespace

Result<Image> codecs::decode_png(ByteSpan bytes) {
    const Context png(spng_ctx_new(0));
    TRY(check(spng_set_chunk_limits(png.get(), max_metadata_bytes, max_metadata_bytes)));
    TRY(check(spng_set_png_buffer(png.get(), bytes.data(), bytes.size())));
    spng_ihdr header{};
    TRY(check(spng_get_ihdr(png.get(), &header)));
    TRY(check_data_holds(header, bytes));
    auto image = TRY(allocate_image(header.width, header.height));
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
