#pragma once

#include <cstdint>
#include <memory>

#include "framework/geometry.hpp"
#include "image/image.hpp"

namespace kestrune::ui {

/// What a draw command's texture identifier points to. The renderer uploads it again when `revision` changes.
struct TexturePixels : std::enable_shared_from_this<TexturePixels> {
    enum class Format {
        /// Four bytes a pixel, straight alpha.
        Rgba,
        /// One byte a pixel: the alpha of white.
        Coverage,
    };

    Format format = Format::Rgba;
    std::uint32_t width = 0, height = 0;
    Bulk<std::uint8_t> bytes;
    std::uint64_t revision = 0;
};

/// A shared handle to a picture that the interface can paint, filtered linearly and clamped at its edges. It needs
/// neither a frame nor a GPU to be made, and the picture lives as long as a handle does. Painting an empty handle does
/// nothing.
class Texture {
public:
    Texture() = default;
    /// Empty for an image without pixels.
    explicit Texture(const Image& image);

    /// Replaces the picture for every holder of this texture, or fills an empty handle.
    void replace(const Image& image);

    explicit operator bool() const { return pixels_ != nullptr; }
    /// In pixels.
    Vec2 size() const;
    const std::shared_ptr<TexturePixels>& pixels() const { return pixels_; }

    bool operator==(const Texture&) const = default;

private:
    std::shared_ptr<TexturePixels> pixels_;
};

}  // namespace kestrune::ui
