/*
 * Recognises an image format from its leading bytes and passes the data to the matching decoder.
 * Decoders obtain their output through one allocation routine, which enforces the size limit and
 * can also consult a check set for the current thread. That hook lets a caller refuse an image by
 * its pixel count, or learn its size by noting it and refusing. The hook is set just before
 * decoding and cleared on the way out, whether or not decoding succeeds.
 */
#include "image/decode.hpp"

#include "image/codecs.hpp"

namespace kestrune {

using namespace codecs;
using namespace std::string_view_literals;

namespace {

struct Signature {
    std::string_view prefix;
    ImageFormat format;
};

// Signatures that contain a zero byte need the sv suffix, as a plain literal would be cut off at
// the first zero. A zero-length prefix would match any input.
constexpr Signature signatures[] = {
    {"\x89PNG\r\n\x1a\n", ImageFormat::Png},
    {"\xff\xd8\xff", ImageFormat::Jpeg},
    {"GIF87a", ImageFormat::Gif},
    {"GIF89a", ImageFormat::Gif},
    {"BM", ImageFormat::Bmp},
    {"\0\0\1\0"sv, ImageFormat::Ico},
    {"II*\0"sv, ImageFormat::Tiff},
    {"MM\0*"sv, ImageFormat::Tiff},
    {"DDS ", ImageFormat::Dds},
    {"#?RADIANCE", ImageFormat::Radiance},
    {"#?RGBE", ImageFormat::Radiance},
    {"v/1\1", ImageFormat::OpenExr},
};

/// Set while `decode_image_if` or `read_image_size` runs. Each decoder learns the size in its own way, but all ask
/// `allocate_image` for it.
thread_local const FunctionRef<bool(std::uint64_t, std::uint64_t)>* room_check = nullptr;

Result<Image> decode_with_room_check(ByteSpan bytes, FunctionRef<bool(std::uint64_t, std::uint64_t)> has_room) {
    room_check = &has_room;
    // The pointer refers to this call's parameter, so it must be cleared before the call returns,
    // on failure too. It is reset to null rather than to an earlier value, so such calls must not
    // nest on a thread.
    const ScopeExit unset([] { room_check = nullptr; });
    return decode_image_bytes(bytes);
}

Result<Image> decode_radiance_clamped(ByteSpan bytes) {
    const auto hdr = TRY(decode_radiance(bytes));
    // The floats are already decoded when the room check is asked here, so a refusal saves just
    // the conversion.
    auto image = TRY(allocate_image(hdr.width, hdr.height));
    for (std::size_t i = 0; i < image.pixel_count(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) image.pixels[i * 4 + c] = unit_to_byte(hdr.pixels[i * 3 + c]);
        image.pixels[i * 4 + 3] = 255;
    }
    return image;
}

}  // namespace

Result<> codecs::check_image_size(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return fail("image has no pixels");
    // Dividing the limit avoids a product that could overflow. For a height of 3 the widest image
    // allowed is 44739242, since one column more makes 134217729 pixels, one above the limit.
    if (width > max_image_pixels / height) return fail("image of {}x{} pixels is too large", width, height);
    return {};
}

Result<Image> codecs::allocate_image(std::uint64_t width, std::uint64_t height) {
    TRY(check_image_size(width, height));
    // Asked after the size check, so the callback can multiply the sides without overflow.
    if (room_check && !(*room_check)(width, height)) return fail("no room for an image of {}x{} pixels", width, height);
    Image image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.pixels.resize(width * height * 4);
    return image;
}

std::optional<ImageFormat> detect_image_format(ByteSpan bytes) {
    const auto text = as_text(bytes);
    for (const auto& [prefix, format] : signatures)
        if (text.starts_with(prefix)) return format;
    if (text.size() > 12 && text.starts_with("RIFF") && text.substr(8, 4) == "WEBP") return ImageFormat::WebP;
    if (text.size() > 2 && text[0] == 'P' && text[1] >= '1' && text[1] <= '7') return ImageFormat::Pnm;
    // Comes last because a TGA header is just a few plausible values, which data of another format
    // might also show.
    if (has_tga_header(bytes)) return ImageFormat::Tga;
    return std::nullopt;
}

Result<Image> decode_image_bytes(ByteSpan bytes) {
    if (const auto format = detect_image_format(bytes)) {
        // There is no default case: a format added to the enum without a case here ends in the
        // failure below.
        switch (*format) {
            case ImageFormat::Png: return decode_png(bytes);
            case ImageFormat::Jpeg: return decode_jpeg(bytes);
            case ImageFormat::Gif: return decode_gif(bytes);
            case ImageFormat::WebP: return decode_webp_rgba(bytes);
            case ImageFormat::Bmp: return decode_bmp(bytes);
            case ImageFormat::Ico: return decode_ico(bytes);
            case ImageFormat::Tiff: return decode_tiff(bytes);
            case ImageFormat::Dds: return decode_dds(bytes);
            case ImageFormat::Radiance: return decode_radiance_clamped(bytes);
            case ImageFormat::OpenExr: return decode_openexr(bytes);
            case ImageFormat::Pnm: return decode_pnm(bytes);
            case ImageFormat::Tga: return decode_tga(bytes);
        }
    }
    return fail("the image format could not be determined");
}

Result<Image> decode_image_if(ByteSpan bytes, FunctionRef<bool(std::uint64_t)> has_room) {
    return decode_with_room_check(bytes,
                                  [&](std::uint64_t width, std::uint64_t height) { return has_room(width * height); });
}

std::optional<ImageSize> read_image_size(ByteSpan bytes) {
    std::optional<ImageSize> size;
    // Refused, so that nothing is decoded past the header.
    (void)decode_with_room_check(bytes, [&](std::uint64_t width, std::uint64_t height) {
        size = ImageSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        return false;
    });
    // Stays empty if decoding failed before it asked for an image, as with an unknown format or a
    // broken header.
    return size;
}

}  // namespace kestrune
