#include "image/codecs.hpp"

#include <tiffio.h>

#include <cstdio>

namespace kestrune::codecs {
namespace {

struct Stream {
    ByteSpan bytes;
    std::uint64_t position = 0;
};

tmsize_t read_stream(thandle_t handle, void* output, tmsize_t wanted) {
    auto& stream = *static_cast<Stream*>(handle);
    if (stream.position >= stream.bytes.size() || wanted <= 0) return 0;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(wanted), stream.bytes.size() - stream.position);
    std::copy_n(stream.bytes.data() + stream.position, count, static_cast<std::byte*>(output));
    stream.position += count;
    return static_cast<tmsize_t>(count);
}

toff_t stream_size(thandle_t handle) { return static_cast<Stream*>(handle)->bytes.size(); }

toff_t seek_stream(thandle_t handle, toff_t offset, int origin) {
    auto& position = static_cast<Stream*>(handle)->position;
    if (origin != SEEK_CUR) position = origin == SEEK_END ? stream_size(handle) : 0;
    return position += offset;
}

using Tiff = Owned<TIFF, TIFFClose>;

Tiff open_quietly(Stream& stream) {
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
    std::uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &associated);
}

}  // namespace

Result<Image> decode_tiff(ByteSpan bytes) {
    Stream stream{bytes};
    const auto tiff = open_quietly(stream);
    if (!tiff) return fail("TIFF: invalid header");

    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    auto image = TRY(allocate_image(width, height));
    keep_alpha_straight(tiff.get());
    // libtiff packs red into the low byte of a word, which is the first in memory.
    auto* words = reinterpret_cast<std::uint32_t*>(image.pixels.data());
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, words, ORIENTATION_TOPLEFT, 1))
        return fail("TIFF: invalid or unsupported image data");
    return image;
}

}  // namespace kestrune::codecs
