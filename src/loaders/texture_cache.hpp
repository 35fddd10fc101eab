#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "loaders/slot_pixels.hpp"
#include "model-import/texture_file.hpp"
#include "scene/model_inspection.hpp"

namespace kestrune {

using SharedImage = std::shared_ptr<const Image>;

/// A material for the renderer with its record for the model info panel.
struct LoadedMaterial {
    RuntimeMaterial material;
    MaterialTextureInfo info;
};

/// Makes the textures of one model. What several materials take from one image is made once, and so uploaded once.
///
/// A null or empty image gives a null texture. So does every derived one once their budget is spent: a small file can
/// ask for one large image under thousands of factors.
class TextureCache {
public:
    /// The image's own pixels, as `TextureKind::Color` or `TextureKind::Linear`.
    SharedTexture rgba(const SharedImage& image, TextureKind kind, std::string_view label);
    /// A colour texture without the image's alpha.
    SharedTexture opaque(const SharedImage& image, std::string_view label);
    /// A colour texture by `apply_opacity_map`; `color` may be null.
    SharedTexture with_opacity(const SharedImage& color, const SharedImage& opacity, std::string_view label);

    /// One channel times a factor that is clamped to 0..1.
    SharedTexture channel(const SharedImage& image, ColorChannel channel, float factor, std::string_view label);
    /// One minus the channel times a factor that is clamped to 0..1.
    SharedTexture inverted_channel(const SharedImage& image, ColorChannel channel, float factor,
                                   std::string_view label);
    SharedTexture luminance(const SharedImage& image, std::string_view label);
    /// A single texel of a single channel.
    SharedTexture constant(float value, std::string_view label);

    /// Puts a texture into a slot, and its preview into the record. Does nothing for a null texture.
    void assign(LoadedMaterial& loaded, TextureSlot slot, SharedTexture texture, std::string_view source_path);

    /// Where the bytes are that `image` was decoded from. Textures made of such images alone can be made again, so
    /// their pixels need not stay in the process once the device has them. Tell it before asking for the textures.
    void remember_encoded(const SharedImage& image, EncodedBytes encoded);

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
        SharedImage image;
        SharedImage second_image;
        ColorChannel channel = ColorChannel::Red;
        float factor = 1.0f;

        auto operator<=>(const Recipe&) const = default;  // NOLINT(modernize-use-nullptr): its "< 0" is no pointer
    };

    static MaterialTexture make(const Recipe& recipe, std::string_view label);
    /// Null where some image of the recipe has no bytes to be decoded from again.
    Texels::Remake remake(const Recipe& recipe, const MaterialTexture& made) const;
    SharedTexture find_or_make(const Recipe& recipe, std::string_view label);

    std::map<Recipe, SharedTexture> textures_;
    std::map<SharedImage, EncodedBytes> encoded_;
    std::map<std::pair<SharedTexture, std::string>, std::shared_ptr<const TexturePreview>> previews_;
    std::uint64_t derived_bytes_ = 0;
};

}  // namespace kestrune
