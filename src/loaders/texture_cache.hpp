#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "loaders/slot_pixels.hpp"
#include "model-import/texture_file.hpp"
#include "scene/model_inspection.hpp"

namespace kestrune {

using SharedImage = std::shared_ptr<const Image>;

/// What a texture is made of: an image's pixels, where its bytes are, or both.
struct TextureImage {
    /// Null where the pixels are still to be decoded from `encoded`.
    SharedImage decoded;
    /// Where set, a texture made of the image alone can let go of its pixels and make them again.
    SharedEncodedImage encoded;

    TextureImage() = default;
    TextureImage(SharedImage pixels) : decoded(std::move(pixels)) {}  // NOLINT(google-explicit-constructor)
    TextureImage(SharedImage pixels, SharedEncodedImage bytes)
        : decoded(std::move(pixels)), encoded(std::move(bytes)) {}
    TextureImage(SharedEncodedImage bytes) : encoded(std::move(bytes)) {}  // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return decoded || encoded; }
    std::uint32_t width() const { return decoded ? decoded->width : encoded->width; }
    std::uint32_t height() const { return decoded ? decoded->height : encoded->height; }
    std::uint64_t pixel_count() const { return std::uint64_t{width()} * height(); }

    auto operator<=>(const TextureImage&) const = default;  // NOLINT(modernize-use-nullptr): its "< 0" is no pointer
};

/// A material for the renderer with its record for the model info panel.
struct LoadedMaterial {
    RuntimeMaterial material;
    MaterialTextureInfo info;
};

/// Makes the textures of one model. What several materials take from one image is made once, and so uploaded once.
///
/// A null or empty image gives a null texture. So does every derived one once their budget is spent: a small file can
/// ask for one large image under thousands of factors. A texture of an image that is not decoded yet is made of its
/// size alone: its pixels are made where they are first asked for, and not kept. Its colours are taken as opaque.
class TextureCache {
public:
    /// The image's own pixels, as `TextureKind::Color` or `TextureKind::Linear`.
    SharedTexture rgba(const TextureImage& image, TextureKind kind, std::string_view label);
    /// A colour texture without the image's alpha.
    SharedTexture opaque(const TextureImage& image, std::string_view label);
    /// A colour texture by `apply_opacity_map`; `color` may be null.
    SharedTexture with_opacity(const TextureImage& color, const TextureImage& opacity, std::string_view label);

    /// One channel times a factor that is clamped to 0..1.
    SharedTexture channel(const TextureImage& image, ColorChannel channel, float factor, std::string_view label);
    /// One minus the channel times a factor that is clamped to 0..1.
    SharedTexture inverted_channel(const TextureImage& image, ColorChannel channel, float factor,
                                   std::string_view label);
    SharedTexture luminance(const TextureImage& image, std::string_view label);
    /// A single texel of a single channel.
    SharedTexture constant(float value, std::string_view label);

    /// Puts a texture into a slot, and its preview into the record. Does nothing for a null texture.
    void assign(LoadedMaterial& loaded, TextureSlot slot, SharedTexture texture, std::string_view source_path);

private:
    enum class Operation : std::uint8_t {
        Color,
        Linear,
        Opaque,
        WithOpacity,
        Channel,
        InvertedChannel,
        Luminance,
        Constant
    };

    /// It holds its images, so that their addresses stay theirs.
    struct Recipe {
        Operation operation;
        TextureImage image;
        TextureImage second_image;
        ColorChannel channel = ColorChannel::Red;
        float factor = 1.0f;

        auto operator<=>(const Recipe&) const = default;  // NOLINT(modernize-use-nullptr): its "< 0" is no pointer
    };

    /// From decoded images.
    static MaterialTexture make(const Recipe& recipe, std::string_view label);
    /// Its size and kind, without its pixels.
    static MaterialTexture describe(const Recipe& recipe, std::string_view label);
    /// Null where some image of the recipe has no bytes to be decoded from again.
    static Texels::Remake remake(const Recipe& recipe, const MaterialTexture& made);
    SharedTexture find_or_make(const Recipe& recipe, std::string_view label);

    std::map<Recipe, SharedTexture> textures_;
    std::map<std::pair<SharedTexture, std::string>, std::shared_ptr<const TexturePreview>> previews_;
    std::uint64_t derived_bytes_ = 0;
};

}  // namespace kestrune
