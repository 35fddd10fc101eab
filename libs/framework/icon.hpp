#pragma once

#include <string_view>

#include "base/bytes.hpp"
#include "base/function.hpp"
#include "framework/color.hpp"
#include "framework/texture.hpp"

namespace kestrune::ui {

/// The texture kept under `name` for the life of the context, decoded from `bytes` on first use. Bytes that are no
/// image give an empty texture and leave nothing behind.
Texture icon_texture(std::string_view name, ByteSpan bytes);
/// The same for a texture that `make` builds.
Texture cached_texture(std::string_view name, FunctionRef<Texture()> make);

/// Paints the icon's alpha in `tint`, filtered for exactly this size.
void paint_icon(const Texture& icon, Vec2 center, float side, Color tint);

/// Takes a square in the layout and paints the icon there in the muted grey.
void paint_tinted_icon(const Texture& icon, float side);

/// Stays near `from` and briefly reaches `to`, every 2.8 seconds. It is `to` while `steady`.
Color pulse_color(bool steady, Color from, Color to);

}  // namespace kestrune::ui
