/*
 * Decodes WebP data into four-byte RGBA pixels and encodes such pixels with libwebp, checking
 * dimensions before any pixel is touched.
 */
#include "image/codecs.hpp"
#include "image/encode.hpp"

#include <webp/decode.h>
#include <webp/encode.h>

namespace kestrune {

Result<Image> decode_webp_rgba(ByteSpan bytes) {
    const auto* data = codecs::as_octets(bytes);
    int width = 0, height = 0;
    if (!WebPGetInfo(data, bytes.size(), &width, &height)) return fail("WebP: invalid header");
    auto image = TRY(codecs::allocate_image(std::uint64_t(width), std::uint64_t(height)));
    if (!WebPDecodeRGBAInto(data, bytes.size(), image.pixels.data(), image.pixels.size(), width * 4))
        return fail("WebP: invalid image data");
    return image;
}

Result<Bytes> encode_webp(const Image& image, float quality) {
    // The encoder is told the dimensions and the stride but not the length of the buffer, so the
    // pixels must be exactly four bytes times the pixel count.
    const bool encodable =
        std::max(image.width, image.height) <= WEBP_MAX_DIMENSION && image.pixels.size() == image.pixel_count() * 4;
    if (!encodable) return fail("WebP encode failed");

    const auto width = static_cast<int>(image.width);
    std::uint8_t* output = nullptr;
    const auto size =
        WebPEncodeRGBA(image.pixels.data(), width, static_cast<int>(image.height), width * 4, quality, &output);
    // libwebp allocates the output. Taking ownership before the size is tested frees it on the
    // failing path as well.
    const Owned<std::byte, WebPFree> encoded(reinterpret_cast<std::byte*>(output));
    if (size == 0) return fail("WebP encode failed");
    return to_bytes({encoded.get(), size});
}

}  // namespace kestrune
