#pragma once

#include <optional>

#include "gui/shared/nav_icon.hpp"

// Three of the rail's icons are drawn as strokes, to the size and weight of the sidebar icon beside them.

namespace kestrune {

struct RailGlyphMetrics {
    /// The reference icon's visible pixels, as fractions of its image.
    ui::Rect box;
    /// The width of its outline, as a fraction of that box's width.
    float stroke_fraction = 0;
};

/// Nothing for an icon that has no outline across its middle row.
std::optional<RailGlyphMetrics> measure_rail_glyph(const ui::Texture& reference);

bool has_rail_glyph(NavIcon icon);

void paint_rail_glyph(NavIcon icon, const RailGlyphMetrics& metrics, const ui::Rect& icon_box, ui::Color tint);

}  // namespace kestrune
