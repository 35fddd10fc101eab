#include "image/codecs.hpp"

#include <turbojpeg.h>

namespace kestrune::codecs {
namespace {

/// Every 8x8 block costs at least one bit, so no real file holds more pixels per byte.
constexpr std::uint64_t max_pixels_per_byte = std::uint64_t{8} * 8 * 8;

/// CMYK files store their inks inverted.
void inverted_cmyk_to_rgba(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * pixels[i + 3] + 127) / 255);
        pixels[i + 3] = 255;
    }
}

}  // namespace

Result<Image> decode_jpeg(ByteSpan bytes) {
    const Owned<void, tjDestroy> jpeg(tjInitDecompress());
    // Exporters often leave stray bytes between markers, which is only a warning.
    const auto check = [&](int status) -> Result<> {
        if (status == 0 || tjGetErrorCode(jpeg.get()) == TJERR_WARNING) return {};
        return fail("JPEG: {}", tjGetErrorStr2(jpeg.get()));
    };

    int width = 0, height = 0, subsampling = 0, color_space = 0;
    TRY(check(
        tjDecompressHeader3(jpeg.get(), as_octets(bytes), bytes.size(), &width, &height, &subsampling, &color_space)));
    if (std::uint64_t(width) * std::uint64_t(height) / max_pixels_per_byte > bytes.size())
        return fail("JPEG: truncated");

    auto image = TRY(allocate_image(std::uint64_t(width), std::uint64_t(height)));
    // An error that follows a warning is reported as a warning, and leaves rows unwritten.
    std::ranges::fill(image.pixels, 255);
    const bool cmyk = color_space == TJCS_CMYK || color_space == TJCS_YCCK;
    TRY(check(tjDecompress2(jpeg.get(), as_octets(bytes), bytes.size(), image.pixels.data(), width, 0, height,
                            cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS)));
    if (cmyk) inverted_cmyk_to_rgba(image.pixels);
    return image;
}

}  // namespace kestrune::codecs
