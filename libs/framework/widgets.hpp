#pragma once

#include <optional>
#include <string_view>

#include "framework/interaction.hpp"
#include "framework/texture.hpp"
#include "framework/theme.hpp"

namespace kestrune::ui {

/// The standard look for what is being done to a widget.
const WidgetVisuals& visuals_for(const Response& response);

/// The standard background behind a widget that the caller paints. Radii are limited to half the shorter side.
void paint_widget_background(const Response& response, Corners corners);

struct ButtonOptions {
    float text_size = body_text_size;
    /// The button grows to hold its text, except that a given width is kept and cuts the text.
    Vec2 size{0};
    bool enabled = true;
    /// Shown in the accent colour.
    bool selected = false;
    /// Without it the background shows only under the pointer.
    bool framed = true;
};

Response button(std::string_view text, const ButtonOptions& options = {});

/// A line across a column, or down a row.
void separator();

void spinner();

/// A bar across the available width with `text` on it.
void progress_bar(float fraction, std::string_view text);

/// A track across the available width with a knob on it. A double click sets `default_value`.
Response slider(std::string_view name, float& value, float low, float high, float default_value);

/// The triangle of a collapsing header: it points right at an openness of 0 and down at 1.
Response collapsing_arrow(std::string_view name, Vec2 size, float openness);

Response image(const Texture& texture, Vec2 size, Corners corners = {});

/// A swatch that opens a colour picker for `linear_rgb`.
Response color_edit_button(std::string_view name, Vec3& linear_rgb);

}  // namespace kestrune::ui
