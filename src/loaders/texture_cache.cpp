#include "loaders/texture_cache.hpp"

namespace kestrune {
namespace {

constexpr std::uint64_t max_derived_bytes = std::uint64_t{2} << 30;

MaterialTexture rgba_texture(const SharedImage& image, TextureKind kind, std::string_view label) {
    return {.label = std::string(label),
            .kind = kind,
            .width = image->width,
            .height = image->height,
            .pixels = {image, &image->pixels},
            .has_alpha = kind == TextureKind::Color && has_alpha(*image)};
}

MaterialTexture color_texture(Image image, std::string_view label) {
    return rgba_texture(std::make_shared<const Image>(std::move(image)), TextureKind::Color, label);
}

MaterialTexture single_channel_texture(std::uint32_t width, std::uint32_t height, Bulk<std::uint8_t> values,
                                       std::string_view label) {
    return {.label = std::string(label),
            .kind = TextureKind::SingleChannel,
            .width = width,
            .height = height,
            .pixels = std::make_shared<const Bulk<std::uint8_t>>(std::move(values))};
}

float clamped_factor(float factor) { return factor > 0.0f ? std::min(factor, 1.0f) : 0.0f; }

}  // namespace

SharedTexture TextureCache::rgba(const SharedImage& image, TextureKind kind, std::string_view label) {
    const auto operation = kind == TextureKind::Color ? Operation::Color : Operation::Linear;
    return find_or_make({operation, image}, [&] { return rgba_texture(image, kind, label); });
}

SharedTexture TextureCache::opaque(const SharedImage& image, std::string_view label) {
    return find_or_make({Operation::Opaque, image}, [&] { return color_texture(opaque_rgba_pixels(*image), label); });
}

SharedTexture TextureCache::with_opacity(const SharedImage& color, const SharedImage& opacity, std::string_view label) {
    return find_or_make({Operation::WithOpacity, opacity, color},
                        [&] { return color_texture(apply_opacity_map(color.get(), *opacity), label); });
}

SharedTexture TextureCache::channel(const SharedImage& image, ColorChannel channel, float factor,
                                    std::string_view label) {
    const float scale = clamped_factor(factor);
    return find_or_make({Operation::Channel, image, nullptr, channel, scale}, [&] {
        auto values = scale == 1.0f ? extract_channel(*image, channel) : extract_scaled_channel(*image, channel, scale);
        return single_channel_texture(image->width, image->height, std::move(values), label);
    });
}

SharedTexture TextureCache::inverted_channel(const SharedImage& image, ColorChannel channel, float factor,
                                             std::string_view label) {
    const float scale = clamped_factor(factor);
    return find_or_make({Operation::InvertedChannel, image, nullptr, channel, scale}, [&] {
        auto values = extract_inverted_channel(*image, channel, scale);
        return single_channel_texture(image->width, image->height, std::move(values), label);
    });
}

SharedTexture TextureCache::luminance(const SharedImage& image, std::string_view label) {
    return find_or_make({Operation::Luminance, image}, [&] {
        return single_channel_texture(image->width, image->height, extract_luminance(*image), label);
    });
}

SharedTexture TextureCache::constant(float value, std::string_view label) {
    const std::uint8_t texel = unit_to_byte(value);
    auto& texture = textures_[{.operation = Operation::Constant, .factor = static_cast<float>(texel)}];
    if (!texture) texture = std::make_shared<const MaterialTexture>(single_channel_texture(1, 1, {texel}, label));
    return texture;
}

void TextureCache::assign(LoadedMaterial& loaded, TextureSlot slot, SharedTexture texture,
                          std::string_view source_path) {
    if (!texture) return;
    auto& preview = previews_[{texture, std::string(source_path)}];
    if (!preview) {
        preview = std::make_shared<const TexturePreview>(retain_texture_preview(texture, std::string(source_path)));
    }
    loaded.info.previews[slot] = preview;
    loaded.material.textures[slot] = std::move(texture);
}

SharedTexture TextureCache::find_or_make(const Recipe& recipe, FunctionRef<MaterialTexture()> make) {
    if (!recipe.image || recipe.image->pixels.empty()) return nullptr;
    const bool is_derived = recipe.operation != Operation::Color && recipe.operation != Operation::Linear;
    auto& texture = textures_[recipe];
    if (texture || (is_derived && derived_bytes_ > max_derived_bytes)) return texture;

    texture = std::make_shared<const MaterialTexture>(make());
    if (is_derived) derived_bytes_ += texture->pixels->size();
    return texture;
}

}  // namespace kestrune
