/*
 * Decodes a TIFF held in memory into RGBA pixels through libtiff. A cursor over the bytes takes
 * the place of a file, and libtiff reaches it through callbacks for reading, seeking and size. The
 * image's dimensions are checked against the length of the file before the pixel buffer is
 * allocated. The alpha tag is then adjusted, which has to come before the pixels are read, and
 * libtiff writes them with the top row first.
 */
#include "image/codecs.hpp"

#include <tiffio.h>

#include <cstdio>
#include <optional>

namespace kestrune::codecs {
namespace {

struct Stream {
    ByteSpan bytes;
    std::uint64_t position = 0;
};

// Gives what is left when less remains than is wanted: of 10 bytes, at position 8 with 4 wanted,
// it copies 2. The first test also covers a position that a seek left beyond the end, where the
// subtraction would wrap.
tmsize_t read_stream(thandle_t handle, void* output, tmsize_t wanted) {
    auto& stream = *static_cast<Stream*>(handle);
    if (stream.position >= stream.bytes.size() || wanted <= 0) return 0;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(wanted), stream.bytes.size() - stream.position);
    std::copy_n(stream.bytes.data() + stream.position, count, static_cast<std::byte*>(output));
    stream.position += count;
    return static_cast<tmsize_t>(count);
}

toff_t stream_size(thandle_t handle) { return static_cast<Stream*>(handle)->bytes.size(); }

// The offset is unsigned, so a step backwards arrives as a huge number and the sum wraps round to
// the right place. The result is not held to the size; `read_stream` gives 0 bytes from there.
toff_t seek_stream(thandle_t handle, toff_t offset, int origin) {
    auto& position = static_cast<Stream*>(handle)->position;
    if (origin != SEEK_CUR) position = origin == SEEK_END ? stream_size(handle) : 0;
    return position += offset;
}

using Tiff = Owned<TIFF, TIFFClose>;

// libtiff keeps the address of `stream`, so the stream must outlive the handle returned.
Tiff open_quietly(Stream& stream) {
    // A handler that returns non-zero also keeps libtiff from calling its global handler, so
    // nothing is printed.
    const auto ignore = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
    const Owned<TIFFOpenOptions, TIFFOpenOptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignore, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), max_image_pixels * 4);

    const auto refuse_write = [](thandle_t, void*, tmsize_t) { return tmsize_t{0}; };
    const auto close = [](thandle_t) { return 0; };
    return Tiff(TIFFClientOpenExt("image", "rm", &stream, read_stream, refuse_write, seek_stream, close, stream_size,
                                  nullptr, nullptr, options.get()));
}

/// libtiff premultiplies straight alpha, unless it believes that this has been done already.
void keep_alpha_straight(TIFF* tiff) {
    std::uint16_t count = 0;
    const std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count != 1 || kinds[0] != EXTRASAMPLE_UNASSALPHA)
        return;
    // This changes the tag of the open handle only; the samples stay as they are.
    std::uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &associated);
}

/// What one stored byte can become, for the compressions whose most is known.
std::optional<std::uint64_t> max_inflation(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        // A run of 128 bytes is stored in two.
        case COMPRESSION_PACKBITS: return 64;
        // A match of 258 bytes coded in two bits.
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1032;
        default: return std::nullopt;
    }
}

// Refuses dimensions that the file is too short to fill even at the best compression. 1000 x 1000
// pixels of three 8-bit samples need 3,000,000 bytes, so an uncompressed file of 2,000,000 fails.
// Compressions without a known limit pass once the dimensions do.
Result<> check_data_holds(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint64_t file_size) {
    TRY(check_image_size(width, height));
    std::uint16_t compression = COMPRESSION_NONE, samples = 1, bits = 1, photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    const auto inflation = max_inflation(compression);
    if (!inflation) return {};
    // Subsampled colour stores less than a sample of each kind for a pixel, but never less than its brightness.
    const std::uint64_t pixel_bits = std::uint64_t{bits} * (photometric == PHOTOMETRIC_YCBCR ? 1 : samples);
    if (std::uint64_t{width} * height * pixel_bits / 8 > *inflation * file_size) return fail("TIFF: truncated");
    return {};
}

}  // namespace

Result<Image> decode_tiff(ByteSpan bytes) {
    Stream stream{bytes};
    const auto tiff = open_quietly(stream);
    if (!tiff) return fail("TIFF: invalid header");

    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TRY(check_data_holds(tiff.get(), width, height, bytes.size()));
    auto image = TRY(allocate_image(width, height));
    keep_alpha_straight(tiff.get());
    // libtiff packs red into the low byte of a word, which is the first in memory.
    auto* words = reinterpret_cast<std::uint32_t*>(image.pixels.data());
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, words, ORIENTATION_TOPLEFT, 1))
        return fail("TIFF: invalid or unsupported image data");
    return image;
}

}  // namespace kestrune::codecs
