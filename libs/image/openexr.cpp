#include "image/codecs.hpp"

#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImfVersion.h>

#include <stdexcept>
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

/// Opening a file sizes tables from its header and attributes from their own claims, so the chain of
/// attributes (name, type, size, value) is checked against the file first.
Result<> check_header(ByteSpan bytes) {
    const auto version = static_cast<int>(field(bytes, 4, 4));
    if (Imf::isMultiPart(version) || Imf::isNonImage(version))
        return fail("OpenEXR: deep and multi-part files are not supported");

    const auto text = as_text(bytes);
    for (std::size_t at = 8; field(bytes, at, 1) != 0;) {
        const auto name_end = std::min(text.find('\0', at), text.size());
        const auto value = std::min(text.find('\0', name_end + 1), text.size()) + 5;
        const auto name = text.substr(at, name_end - at);
        at = value + field(bytes, value - 4, 4);
        if (at >= text.size()) return fail("OpenEXR: truncated");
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
