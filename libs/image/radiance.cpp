/*
 * Decodes Radiance pictures into three floats a pixel. The header is read as text, and the length
 * of what remains of it marks where the pixel data begins. Each scanline, packed or flat, is
 * unpacked into one reused buffer of four bytes a pixel and then scaled by its shared exponent.
 * The readers move their view forward as they go, so scanlines must be read in order.
 */
#include "image/codecs.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace kestrune {

using namespace codecs;

namespace {

constexpr std::uint32_t run_flag = 128;
/// The excess-128 exponent scales an 8-bit fraction.
constexpr int exponent_bias = 128 + 8;
/// The longest run, of 127, takes two bytes in each of the four planes.
constexpr std::uint64_t max_pixels_per_byte = 16;

// The axis text carries its own spaces, because from_chars skips none. A number too large for 32
// bits fails like a missing one.
Result<std::uint32_t> read_extent(std::string_view& text, std::string_view axis) {
    if (!text.starts_with(axis)) return fail("Radiance: unsupported orientation");
    std::uint32_t extent = 0;
    const auto [end, error] = std::from_chars(text.data() + axis.size(), text.data() + text.size(), extent);
    if (error != std::errc{}) return fail("Radiance: invalid size");
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return extent;
}

Result<HdrImage> read_header(std::string_view& text) {
    const auto end = text.find("\n\n");
    if (!text.starts_with("#?") || end == std::string_view::npos) return fail("Radiance: invalid header");
    // The search stops at the header's end, so that pixel bytes cannot match by chance.
    if (text.substr(0, end).find("FORMAT=32-bit_rle_xyze") != std::string_view::npos)
        return fail("Radiance: unsupported pixel format");
    text.remove_prefix(end + 2);

    HdrImage image;
    image.height = TRY(read_extent(text, "-Y "));
    image.width = TRY(read_extent(text, " +X "));
    if (!text.starts_with('\n')) return fail("Radiance: invalid size");
    // Once this line break is gone the text holds just pixel data, and decode_radiance counts on
    // that when it takes its length.
    text.remove_prefix(1);
    return image;
}

/// The four components follow one another as planes, each a series of runs and literal stretches.
Result<> read_planar_scanline(ByteSpan& data, std::span<std::uint8_t> rgbe) {
    const auto width = rgbe.size() / 4;
    for (std::size_t component = 0; component < 4; ++component) {
        for (std::size_t x = 0; x < width;) {
            const auto code = field(data, 0, 1);
            const bool run = code > run_flag;
            // Code 131 repeats the next byte 3 times, while code 3 is followed by 3 bytes to copy;
            // 128 is still a literal count.
            const std::size_t count = run ? code - run_flag : code;
            const std::size_t stored = 1 + (run ? 1 : count);
            // A count of 0 would fill no pixel, and one beyond width - x would spill out of this
            // component's plane. Runs therefore never cross from one plane to the next.
            if (count == 0 || count > width - x || stored > data.size()) return fail("Radiance: invalid scanline");
            for (std::size_t i = 0; i < count; ++i, ++x) rgbe[x * 4 + component] = as_octets(data)[run ? 1 : 1 + i];
            data = data.subspan(stored);
        }
    }
    return {};
}

Result<> read_scanline(ByteSpan& data, std::span<std::uint8_t> rgbe) {
    const auto width = rgbe.size() / 4;
    // A packed scanline opens with two bytes of 2 and its width, high byte first: 4 and 0 stand
    // for 1024. Anything else is taken as flat pixels, and those four bytes then belong to the
    // first of them.
    const bool planar = data.size() >= 4 && field(data, 0, 2) == 0x0202 && width < 0x8000 &&
                        (field(data, 2, 1) << 8 | field(data, 3, 1)) == width;
    if (planar) {
        data = data.subspan(4);
        return read_planar_scanline(data, rgbe);
    }
    if (data.size() < rgbe.size()) return fail("Radiance: truncated");
    std::copy_n(as_octets(data), rgbe.size(), rgbe.data());
    data = data.subspan(rgbe.size());
    return {};
}

}  // namespace

Result<HdrImage> decode_radiance(ByteSpan bytes) {
    auto text = as_text(bytes);
    auto image = TRY(read_header(text));
    auto data = bytes.last(text.size());
    TRY(check_image_size(image.width, image.height));
    const std::size_t width = image.width;
    // Checked before the pixels are allocated: 1000 bytes of data can back at most 16000 pixels.
    if (width * image.height > data.size() * max_pixels_per_byte) return fail("Radiance: truncated");

    image.pixels.resize(width * image.height * 3);
    std::vector<std::uint8_t> rgbe(width * 4);
    for (std::size_t y = 0; y < image.height; ++y) {
        TRY(read_scanline(data, rgbe));
        for (std::size_t x = 0; x < width; ++x) {
            const int exponent = rgbe[x * 4 + 3];
            // Exponent 0 means black whatever the fractions hold. Otherwise exponent 129 gives a
            // scale of 2^-7, so a fraction of 128 becomes 1.0; brighter pixels go above 1 and are
            // not clamped.
            const float scale = exponent == 0 ? 0.0f : std::ldexp(1.0f, exponent - exponent_bias);
            for (std::size_t c = 0; c < 3; ++c) image.pixels[(y * width + x) * 3 + c] = rgbe[x * 4 + c] * scale;
        }
    }
    return image;
}

}  // namespace kestrune
