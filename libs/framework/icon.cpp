/*
 * Keeps textures by name in the current context, and paints them through the glyph cache at a side
 * and corner rounded to whole pixels.
 */
#include "framework/icon.hpp"

#include "framework/context_state.hpp"
#include "image/decode.hpp"

namespace kestrune::ui {

Texture icon_texture(std::string_view name, ByteSpan bytes) {
    return cached_texture(name, [&] {
        const auto image = decode_image_bytes(bytes);
        return image ? Texture(*image) : Texture();
    });
}

Texture cached_texture(std::string_view name, FunctionRef<Texture()> make) {
    auto& icons = current().icons;
    if (const auto found = icons.find(name); found != icons.end()) return found->second;
    auto texture = make();
    // An empty texture is not stored, so a `make` that fails runs again on the next call.
    if (texture) icons.emplace(name, texture);
    return texture;
}

void paint_icon(const Texture& icon, Vec2 center, float side, Color tint) {
    if (!icon) return;
    const float scale = pixels_per_point(), pixel_side = std::round(side * scale);
    // Adding a half before the floor rounds to the nearest pixel: centre 10, side 15 and scale 1.5
    // give 15 - 11.5 + 0.5 = 4.
    const Vec2 corner = glm::floor(center * scale - pixel_side / 2 + 0.5f);
    paint_sprite(current().glyphs.icon_sprite(icon, static_cast<int>(pixel_side)), corner, draw_color(tint));
}

void paint_tinted_icon(const Texture& icon, float side) {
    paint_icon(icon, allocate(Vec2(side)).center(), side, weak_tint);
}

Color pulse_color(bool steady, Color from, Color to) {
    constexpr double period = 2.8;
    constexpr float sharpness = 2.2f;
    if (steady) return to;
    request_frame();
    const auto phase = static_cast<float>(std::fmod(input().time, period) / period);
    // The power flattens the low part of the wave: halfway up, 0.5 becomes about 0.22.
    return mix(from, to, std::pow(std::sin(2 * pi * phase) * 0.5f + 0.5f, sharpness));
}

}  // namespace kestrune::ui
