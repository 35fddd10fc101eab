#include "image/codecs.hpp"

#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImfVersion.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrune::codecs {
namespace {

constexpr int max_side = 1 << 15;

class MemoryStream final : public Imf::IStream {
public:
    explicit MemoryStream(ByteSpan bytes) : Imf::IStream("image"), text_(as_text(bytes)) {}

    bool read(char* output, int count) override {
        const auto wanted = static_cast<std::size_t>(count);
        if (position_ > text_.size() || wanted > text_.size() - position_) throw std::runtime_error("truncated");
        position_ += text_.copy(output, wanted, position_);
        return position_ < text_.size();
    }
    std::uint64_t tellg() override { return position_; }
    void seekg(std::uint64_t position) override { position_ = position; }

private:
    std::string_view text_;
    std::uint64_t position_ = 0;
};

using TypeSize = std::pair<std::string_view, std::size_t>;

/// What the library reads of a value of a type that has a layout of its own, whatever size the file gives it.
constexpr TypeSize fixed_value_sizes[] = {{"box2i", 16},
                                          {"box2f", 16},
                                          {"chromaticities", 32},
                                          {"compression", 1},
                                          {"deepImageState", 1},
                                          {"double", 8},
                                          {"envmap", 1},
                                          {"float", 4},
                                          {"int", 4},
                                          {"keycode", 28},
                                          {"lineOrder", 1},
                                          {"m33d", 72},
                                          {"m33f", 36},
                                          {"m44d", 128},
                                          {"m44f", 64},
                                          {"rational", 8},
                                          {"tiledesc", 9},
                                          {"timecode", 8},
                                          {"v2d", 16},
                                          {"v2f", 8},
                                          {"v2i", 8},
                                          {"v3d", 24},
                                          {"v3f", 12},
                                          {"v3i", 12}};

/// Each channel is a name, its zero and 16 bytes of type and sampling; an empty name ends the list.
bool is_channel_list(std::string_view value) {
    constexpr std::size_t channel_facts = 16;

    std::size_t at = 0;
    while (at < value.size() && value[at] != '\0') {
        const auto name_end = value.find('\0', at);
        if (name_end == value.npos) return false;
        at = name_end + 1 + channel_facts;
    }
    return at + 1 == value.size();
}

/// The library reads a channel list up to its empty name, a preview by the size of its picture and the other types
/// above by their layouts. Where that ends elsewhere than the file says, it goes on to read bytes that were not
/// checked as a header, and believes the sizes that they claim.
bool ends_where_it_says(std::string_view type, std::string_view value) {
    constexpr std::size_t preview_size_bytes = 8;

    if (type == "chlist") return is_channel_list(value);
    if (type == "preview") {
        if (value.size() < preview_size_bytes) return false;
        const auto pixels = std::uint64_t{field(as_bytes(value), 0, 4)} * field(as_bytes(value), 4, 4);
        const auto pixel_bytes = value.size() - preview_size_bytes;
        return pixel_bytes % 4 == 0 && pixel_bytes / 4 == pixels;
    }
    const auto* fixed = std::ranges::find(fixed_value_sizes, type, &TypeSize::first);
    return fixed == std::end(fixed_value_sizes) || fixed->second == value.size();
}

/// Opening a file sizes tables from its header and attributes from their own claims, so the chain of
/// attributes (name, type, size, value) is checked against the file first.
Result<> check_header(ByteSpan bytes) {
    const auto version = static_cast<int>(field(bytes, 4, 4));
    if (Imf::isMultiPart(version) || Imf::isNonImage(version))
        return fail("OpenEXR: deep and multi-part files are not supported");

    const auto text = as_text(bytes);
    for (std::size_t at = 8; field(bytes, at, 1) != 0;) {
        const auto name_end = std::min(text.find('\0', at), text.size());
        const auto type_end = std::min(text.find('\0', name_end + 1), text.size());
        const auto value = type_end + 5;
        const auto name = text.substr(at, name_end - at);
        at = value + field(bytes, value - 4, 4);
        if (at >= text.size()) return fail("OpenEXR: truncated");
        const auto type = text.substr(name_end + 1, type_end - name_end - 1);
        if (!ends_where_it_says(type, text.substr(value, at - value)))
            return fail("OpenEXR: the {} attribute {} is not of the size that it gives", type, name);
        if (name != "dataWindow") continue;

        const auto side = [&](std::size_t axis) {
            return field(bytes, value + 8 + axis, 4) - field(bytes, value + axis, 4) + 1;
        };
        if (std::max(side(0), side(4)) > max_side) return fail("OpenEXR: image is too large");
        TRY(check_image_size(side(0), side(4)));
    }
    return {};
}

Result<Image> read_pixels(Imf::RgbaInputFile& file) {
    const auto window = file.dataWindow();
    auto image = TRY(allocate_image(std::uint64_t(window.size().x) + 1, std::uint64_t(window.size().y) + 1));
    std::vector<Imf::Rgba> row(image.width);
    // With a row stride of zero every scanline lands in `row`.
    file.setFrameBuffer(row.data() - window.min.x, 1, 0);
    auto* output = image.pixels.data();
    for (int y = window.min.y; y <= window.max.y; ++y) {
        file.readPixels(y);
        for (const auto& pixel : row)
            for (const float channel : {pixel.r, pixel.g, pixel.b, pixel.a}) *output++ = unit_to_byte(channel);
    }
    return image;
}

}  // namespace

Result<Image> decode_openexr(ByteSpan bytes) {
    TRY(check_header(bytes));
    try {
        MemoryStream stream(bytes);
        Imf::RgbaInputFile file(stream, 0);
        return read_pixels(file);
    } catch (const std::exception& error) {
        return fail("OpenEXR: {}", error.what());
    }
}

}  // namespace kestrune::codecs
