/*
 * Makes the textures of materials from images and shares them between equal requests. A request
 * becomes a `Recipe`, which is the key in `textures_`; `find_or_make` returns the entry or fills
 * it, with pixels from `make` when the images are decoded and otherwise with only a description
 * and a way to make the pixels later. `constant` has no image and fills its entry itself. `assign`
 * then puts a texture into a material's slot together with a shared preview.
 */
#include "loaders/texture_cache.hpp"

#include "image/decode.hpp"

namespace kestrune {
namespace {

// 2 GiB, which needs the 64-bit operand to be shifted without overflow.
constexpr std::uint64_t max_derived_bytes = std::uint64_t{2} << 30;

// The pixels are not copied: the pointer leads to the image's list and shares ownership of the
// whole image, which stays alive as long as the texture does. Alpha is scanned for colours only.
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

// Written so that NaN fails the comparison and becomes 0. Clamping before the recipe is built also
// lets factors of 1 and 1.5 share one entry.
float clamped_factor(float factor) { return factor > 0.0f ? std::min(factor, 1.0f) : 0.0f; }

// Multiplied in 64 bits, since 32768 * 32768 * 4 is 2^32 and would wrap to 0 in 32.
std::uint64_t texture_bytes(const MaterialTexture& texture) {
    return std::uint64_t{texture.width} * texture.height * (texture.kind == TextureKind::SingleChannel ? 1 : 4);
}

}  // namespace

SharedTexture TextureCache::rgba(const TextureImage& image, TextureKind kind, std::string_view label) {
    return find_or_make({kind == TextureKind::Color ? Operation::Color : Operation::Linear, image}, label);
}

SharedTexture TextureCache::opaque(const TextureImage& image, std::string_view label) {
    return find_or_make({Operation::Opaque, image}, label);
}

// The opacity map is the recipe's main image and must be there; the colours come second and may be
// missing, in which case `make` applies the map to white.
SharedTexture TextureCache::with_opacity(const TextureImage& color, const TextureImage& opacity,
                                         std::string_view label) {
    return find_or_make({Operation::WithOpacity, opacity, color}, label);
}

SharedTexture TextureCache::channel(const TextureImage& image, ColorChannel channel, float factor,
                                    std::string_view label) {
    return find_or_make({Operation::Channel, image, {}, channel, clamped_factor(factor)}, label);
}

SharedTexture TextureCache::inverted_channel(const TextureImage& image, ColorChannel channel, float factor,
                                             std::string_view label) {
    return find_or_make({Operation::InvertedChannel, image, {}, channel, clamped_factor(factor)}, label);
}

SharedTexture TextureCache::luminance(const TextureImage& image, std::string_view label) {
    return find_or_make({Operation::Luminance, image}, label);
}

SharedTexture TextureCache::constant(float value, std::string_view label) {
    const std::uint8_t texel = unit_to_byte(value);
    // The key holds the rounded byte, not the value, so 0.5 and 0.501 both become 128 and share a
    // texture.
    auto& texture = textures_[{.operation = Operation::Constant, .factor = static_cast<float>(texel)}];
    if (!texture) texture = std::make_shared<const MaterialTexture>(single_channel_texture(1, 1, {texel}, label));
    return texture;
}

void TextureCache::assign(LoadedMaterial& loaded, TextureSlot slot, SharedTexture texture,
                          std::string_view source_path) {
    // No texture leaves the slot as it is, so callers can pass on a null result unchecked.
    if (!texture) return;
    // The path is part of the key: one texture that came from two paths gets two previews.
    auto& preview = previews_[{texture, std::string(source_path)}];
    if (!preview) {
        preview = std::make_shared<const TexturePreview>(retain_texture_preview(texture, std::string(source_path)));
    }
    loaded.info.previews[slot] = preview;
    loaded.material.textures[slot] = std::move(texture);
}

// Needs the main image decoded, and the second too where the recipe has one; `find_or_make` and
// the function from `remake` see to that before they call it.
MaterialTexture TextureCache::make(const Recipe& recipe, std::string_view label) {
    const auto& image = *recipe.image.decoded;
    switch (recipe.operation) {
        case Operation::Color: return rgba_texture(recipe.image.decoded, TextureKind::Color, label);
        case Operation::Linear: return rgba_texture(recipe.image.decoded, TextureKind::Linear, label);
        case Operation::Opaque: return color_texture(opaque_rgba_pixels(image), label);
        case Operation::WithOpacity:
            return color_texture(apply_opacity_map(recipe.second_image.decoded.get(), image), label);
        case Operation::Channel: {
            // At a factor of 1 the bytes are taken as they are, without the float arithmetic.
            auto values = recipe.factor == 1.0f ? extract_channel(image, recipe.channel)
                                                : extract_scaled_channel(image, recipe.channel, recipe.factor);
            return single_channel_texture(image.width, image.height, std::move(values), label);
        }
        case Operation::InvertedChannel: {
            auto values = extract_inverted_channel(image, recipe.channel, recipe.factor);
            return single_channel_texture(image.width, image.height, std::move(values), label);
        }
        // Luminance is made after the switch, which gives every path a return value. Constants do
        // not come this way.
        case Operation::Luminance:
        case Operation::Constant: break;
    }
    return single_channel_texture(image.width, image.height, extract_luminance(image), label);
}

// Touches no pixels, so it serves images that are still encoded. The kind must agree with what
// `make` gives for the same operation, because the pixels made later are read by it.
MaterialTexture TextureCache::describe(const Recipe& recipe, std::string_view label) {
    // An opacity map takes the size of the colours that it is applied to.
    const auto& sized =
        recipe.operation == Operation::WithOpacity && recipe.second_image ? recipe.second_image : recipe.image;
    MaterialTexture texture{.label = std::string(label), .width = sized.width(), .height = sized.height()};
    switch (recipe.operation) {
        case Operation::Color:
        case Operation::Opaque:
        case Operation::WithOpacity: texture.kind = TextureKind::Color; break;
        case Operation::Linear: texture.kind = TextureKind::Linear; break;
        case Operation::Channel:
        case Operation::InvertedChannel:
        case Operation::Luminance:
        case Operation::Constant: texture.kind = TextureKind::SingleChannel; break;
    }
    return texture;
}

Texels::Remake TextureCache::remake(const Recipe& recipe, const MaterialTexture& made) {
    // An image that the recipe lacks is no obstacle. One that is present only in decoded form is,
    // and the empty result then means that the pixels cannot be made again.
    const auto can_decode = [](const TextureImage& image) { return !image || image.encoded; };
    if (!can_decode(recipe.image) || !can_decode(recipe.second_image)) return {};

    // The same bytes decode to the same pixels; only an image of the size that they gave before is taken.
    const auto decode = [](const SharedEncodedImage& encoded) -> SharedImage {
        return encoded ? encoded->decode() : nullptr;
    };
    // The images are left out so that the stored function holds only the encoded bytes and does
    // not keep decoded pixels alive.
    const Recipe without_images{recipe.operation, {}, {}, recipe.channel, recipe.factor};
    return [without_images, first = recipe.image.encoded, second = recipe.second_image.encoded, decode,
            width = made.width, height = made.height]() -> SharedPixels {
        auto again = without_images;
        again.image = decode(first);
        again.second_image = decode(second);
        // A second image that fails to decode must end here, or `make` would take it for a missing
        // one and use white instead.
        if (!again.image || (second && !again.second_image)) return nullptr;
        const auto remade = make(again, {});
        if (remade.width != width || remade.height != height) return nullptr;
        return remade.pixels.get();
    };
}

SharedTexture TextureCache::find_or_make(const Recipe& recipe, std::string_view label) {
    const auto& decoded = recipe.image.decoded;
    // Checked before the lookup, so that requests without usable pixels leave no entry behind.
    if (!recipe.image || (decoded && decoded->pixels.empty())) return nullptr;
    // Colour and linear textures borrow the image's own pixels, so they stay outside the budget
    // for derived ones.
    const bool is_derived = recipe.operation != Operation::Color && recipe.operation != Operation::Linear;
    auto& texture = textures_[recipe];
    // The budget is tested before making, so the texture that crosses it is still made and later
    // new ones are null. Textures already made are returned regardless. The label is not in the
    // key: the first caller's stays.
    if (texture || (is_derived && derived_bytes_ > max_derived_bytes)) return texture;

    // One image without pixels is enough to put the work off, since `make` would read both.
    const bool is_deferred = !decoded || (recipe.second_image && !recipe.second_image.decoded);
    auto made = is_deferred ? describe(recipe, label) : make(recipe, label);
    auto again = remake(recipe, made);
    if (is_deferred) {
        made.pixels = Texels(nullptr, std::move(again));
    } else if (again) {
        // The pixels are at hand, and the texture also learns how to get them back.
        made.pixels = Texels(made.pixels.get(), std::move(again));
    }
    // Deferred textures count with the size that they will have: 1024 by 1024 adds 1 MiB for a
    // single channel and 4 MiB for colours.
    if (is_derived) derived_bytes_ += texture_bytes(made);
    texture = std::make_shared<const MaterialTexture>(std::move(made));
    return texture;
}

}  // namespace kestrune
