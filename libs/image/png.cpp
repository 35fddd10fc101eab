#include "image/codecs.hpp"
#include "image/encode.hpp"

#include <spng.h>

#include <cstdlib>

namespace kestrune {
namespace {

using Context = Owned<spng_ctx, spng_ctx_free>;

/// Compressed text and profile chunks are inflated while the header is read.
constexpr std::size_t max_metadata_bytes = std::size_t{64} << 20;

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
