#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/function.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune {

enum class TextureSlot : std::uint8_t { BaseColor, Normal, Metallic, Roughness, Emissive, Occlusion, Specular };
inline constexpr std::size_t texture_slot_count = 7;

/// One value for each texture slot.
template <class T>
struct PerSlot : std::array<T, texture_slot_count> {
    using std::array<T, texture_slot_count>::operator[];
    T& operator[](TextureSlot slot) { return (*this)[static_cast<std::size_t>(slot)]; }
    const T& operator[](TextureSlot slot) const { return (*this)[static_cast<std::size_t>(slot)]; }
};

enum class TextureKind : std::uint8_t {
    /// RGBA with sRGB colours.
    Color,
    /// RGBA that is data, such as a normal map.
    Linear,
    /// One byte to a texel.
    SingleChannel,
};

using SharedPixels = std::shared_ptr<const Bulk<std::uint8_t>>;

/// The pixels of a texture. Those that can be made again, from the file's bytes, need not stay in the process once the
/// device has them: `let_go` drops them, and a later `get` makes them anew for whoever asks, such as a preview. Copies
/// share one store, and any thread may use it.
class Texels {
public:
    /// Null where the pixels cannot be made.
    using Remake = std::function<SharedPixels()>;

    Texels() = default;
    Texels(SharedPixels pixels, Remake remake = {});  // NOLINT(google-explicit-constructor): pixels are texels

    /// The pixels as they are held, or made again; null where they cannot be.
    SharedPixels get() const;
    /// Whether `get` finds them without making them.
    bool is_held() const;
    /// Drops the pixels where they can be made again.
    void let_go() const;

private:
    struct Store;
    std::shared_ptr<Store> store_;
};

/// A picture made once of a texture's pixels and kept when they are let go (`texture_thumbnail`). Any thread may use
/// it.
class KeptPicture {
public:
    /// Made by `make` on the first call; every call gives that one.
    const Image& get_or_make(FunctionRef<Image()> make) const;

private:
    mutable std::mutex mutex_;
    mutable std::optional<Image> picture_;
};

/// The pixels of one material slot, ready to upload. Materials that share one share its GPU texture.
struct MaterialTexture {
    std::string label;
    TextureKind kind = TextureKind::Color;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// Rows from top to bottom, without gaps.
    Texels pixels;
    /// Some texel of a colour texture is not opaque. Only looked for in pixels that are at hand when the texture is
    /// made: one made of its size alone is taken as opaque.
    bool has_alpha = false;
    std::shared_ptr<const KeptPicture> thumbnail = std::make_shared<const KeptPicture>();
};

using SharedTexture = std::shared_ptr<const MaterialTexture>;

enum class TextureWrap : std::uint8_t { Repeat, ClampToEdge, MirroredRepeat };
enum class TextureFilter : std::uint8_t { Nearest, Linear };

/// How a texture is read between its texels and beyond its edges. With `mipmap_filter`, the smaller levels are read
/// where the texture shrinks.
struct TextureSampling {
    TextureWrap wrap_s = TextureWrap::Repeat;
    TextureWrap wrap_t = TextureWrap::Repeat;
    TextureFilter mag_filter = TextureFilter::Linear;
    TextureFilter min_filter = TextureFilter::Linear;
    std::optional<TextureFilter> mipmap_filter = TextureFilter::Linear;

    auto operator<=>(const TextureSampling&) const = default;
};

/// Where a slot's texture is read on the surface: the texture coordinates of one set, moved by an affine map of the
/// plane, whose third column is the offset.
struct TextureMapping {
    /// 0 for the first set, 1 for the second.
    std::uint8_t uv_set = 0;
    Mat3 transform{1.0f};
    TextureSampling sampling;

    bool operator==(const TextureMapping&) const = default;
};

/// What the renderer shades with. Metallic and roughness have no factors: the loaders multiply them into the
/// textures, of one texel if need be. Without those textures a material is a rough dielectric.
struct RuntimeMaterial {
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    PerSlot<SharedTexture> textures{};
    PerSlot<TextureMapping> mappings{};
    float opacity = 1.0f;
    Vec3 base_color_factor{1.0f};
    Vec3 emissive_factor{0.0f};
    Vec3 specular_factor{1.0f};
    bool unlit = false;
    bool double_sided = false;
};

/// Whether it is blended, back to front, after everything opaque.
inline bool is_transparent(const RuntimeMaterial& material) {
    const auto& base_color = material.textures[TextureSlot::BaseColor];
    return material.alpha_mode == AlphaMode::Blend &&
           (material.opacity < opaque_threshold || (base_color && base_color->has_alpha));
}

}  // namespace kestrune
