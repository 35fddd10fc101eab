#include "loaders/texture_cache.hpp"

#include "image/decode.hpp"

namespace kestrune {
namespace {

constexpr std::uint64_t max_derived_bytes = std::uint64_t{2} << 30;

MaterialTexture rgba_texture(const SharedImage& image, TextureKind kind, std::string_view label) {
    return {.label = std::string(label),
            .kind = kind,
            .width = image->width,
            .height = image->height,
            .pixels = SharedPixels(image, &image->pixels),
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
    return find_or_make({kind == TextureKind::Color ? Operation::Color : Operation::Linear, image}, label);
}

SharedTexture TextureCache::opaque(const SharedImage& image, std::string_view label) {
    return find_or_make({Operation::Opaque, image}, label);
}

SharedTexture TextureCache::with_opacity(const SharedImage& color, const SharedImage& opacity, std::string_view label) {
    return find_or_make({Operation::WithOpacity, opacity, color}, label);
}

SharedTexture TextureCache::channel(const SharedImage& image, ColorChannel channel, float factor,
                                    std::string_view label) {
    return find_or_make({Operation::Channel, image, nullptr, channel, clamped_factor(factor)}, label);
}

SharedTexture TextureCache::inverted_channel(const SharedImage& image, ColorChannel channel, float factor,
                                             std::string_view label) {
    return find_or_make({Operation::InvertedChannel, image, nullptr, channel, clamped_factor(factor)}, label);
}

SharedTexture TextureCache::luminance(const SharedImage& image, std::string_view label) {
    return find_or_make({Operation::Luminance, image}, label);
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

void TextureCache::remember_encoded(const SharedImage& image, EncodedBytes encoded) {
    if (image && encoded) encoded_[image] = std::move(encoded);
}

MaterialTexture TextureCache::make(const Recipe& recipe, std::string_view label) {
    const auto& image = *recipe.image;
    switch (recipe.operation) {
        case Operation::Color: return rgba_texture(recipe.image, TextureKind::Color, label);
        case Operation::Linear: return rgba_texture(recipe.image, TextureKind::Linear, label);
        case Operation::Opaque: return color_texture(opaque_rgba_pixels(image), label);
        case Operation::WithOpacity: return color_texture(apply_opacity_map(recipe.second_image.get(), image), label);
        case Operation::Channel: {
            auto values = recipe.factor == 1.0f ? extract_channel(image, recipe.channel)
                                                : extract_scaled_channel(image, recipe.channel, recipe.factor);
            return single_channel_texture(image.width, image.height, std::move(values), label);
        }
        case Operation::InvertedChannel: {
            auto values = extract_inverted_channel(image, recipe.channel, recipe.factor);
            return single_channel_texture(image.width, image.height, std::move(values), label);
        }
        case Operation::Luminance:
        case Operation::Constant: break;
    }
    return single_channel_texture(image.width, image.height, extract_luminance(image), label);
}

Texels::Remake TextureCache::remake(const Recipe& recipe, const MaterialTexture& made) const {
    struct Encoded {
        EncodedBytes bytes;
        std::uint64_t pixel_count = 0;
    };
    const auto encoded_of = [&](const SharedImage& image) -> std::optional<Encoded> {
        if (!image) return Encoded{};
        const auto found = encoded_.find(image);
        if (found == encoded_.end()) return std::nullopt;
        return Encoded{found->second, image->pixel_count()};
    };
    const auto first = encoded_of(recipe.image);
    const auto second = encoded_of(recipe.second_image);
    if (!first || !second) return {};

    // The same bytes decode to the same pixels; only an image of the size that they gave before is taken.
    const auto decode = [](const Encoded& encoded) -> SharedImage {
        const auto bytes = encoded.bytes.read();
        if (!bytes) return nullptr;
        auto image = decode_image_if(**bytes, [&](std::uint64_t count) { return count == encoded.pixel_count; });
        return image ? std::make_shared<const Image>(*std::move(image)) : nullptr;
    };
    const Recipe without_images{recipe.operation, nullptr, nullptr, recipe.channel, recipe.factor};
    return [without_images, first = *first, second = *second, decode, width = made.width,
            height = made.height]() -> SharedPixels {
        auto again = without_images;
        again.image = decode(first);
        again.second_image = decode(second);
        if (!again.image || (second.bytes && !again.second_image)) return nullptr;
        const auto remade = make(again, {});
        if (remade.width != width || remade.height != height) return nullptr;
        return remade.pixels.get();
    };
}

SharedTexture TextureCache::find_or_make(const Recipe& recipe, std::string_view label) {
    if (!recipe.image || recipe.image->pixels.empty()) return nullptr;
    const bool is_derived = recipe.operation != Operation::Color && recipe.operation != Operation::Linear;
    auto& texture = textures_[recipe];
    if (texture || (is_derived && derived_bytes_ > max_derived_bytes)) return texture;

    auto made = make(recipe, label);
    if (auto again = remake(recipe, made)) made.pixels = Texels(made.pixels.get(), std::move(again));
    if (is_derived) derived_bytes_ += made.pixels.get()->size();
    texture = std::make_shared<const MaterialTexture>(std::move(made));
    return texture;
}

}  // namespace kestrune
