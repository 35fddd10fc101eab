/*
 * Turns a background preset from the configuration into what the viewport works with: a sky
 * palette, view switches and whether the environment may show. The sky takes its colours from the
 * preset but its style from the theme's name alone. Names are matched without regard to ASCII case
 * or surrounding blanks, so " Grid " counts as "grid".
 */
#include "gui/scene_theme.hpp"

#include "base/text.hpp"

namespace kestrune {
namespace {

bool is_named(std::string_view text, std::string_view name) { return equals_ignore_ascii_case(trim(text), name); }

SkyStyle sky_style_of(std::string_view theme_name) {
    if (is_named(theme_name, "blueprint") || is_named(theme_name, "grid")) return SkyStyle::Grid;
    if (is_named(theme_name, "gradient")) return SkyStyle::DiagonalGradient;
    if (is_named(theme_name, "dark")) return SkyStyle::RadialGradient;
    // Every other name ends up here, "studio" as well as an unknown one.
    return SkyStyle::VerticalGradient;
}

std::optional<ShadingMode> shading_mode_named(std::string_view text) {
    if (is_named(text, "solid")) return ShadingMode::Solid;
    if (is_named(text, "textured")) return ShadingMode::Textured;
    if (is_named(text, "normal")) return ShadingMode::Normal;
    if (is_named(text, "wireframe")) return ShadingMode::Wireframe;
    return std::nullopt;
}

}  // namespace

SkyPalette scene_theme_for(const EnvironmentConfig& presets, std::string_view theme_name) {
    // For the grid style alone; the other styles get a spacing of 0.
    constexpr float grid_spacing = 24.0f;
    const auto& preset = presets.preset(theme_name);
    const auto style = sky_style_of(theme_name);
    return {.top = preset.sky_top_color,
            .bottom = preset.sky_bottom_color,
            .mid = preset.sky_mid_color,
            .style = style,
            .grid_spacing = style == SkyStyle::Grid ? grid_spacing : 0.0f};
}

bool theme_shows_background(std::string_view theme_name) { return !is_named(theme_name, "blueprint"); }

std::optional<ShadingMode> apply_scene_theme(ViewSettings& view, const SceneTheme& preset) {
    const auto mode = shading_mode_named(preset.shading_mode.value_or(""));
    // Without a recognised mode the current one stays.
    view.shading_mode = mode.value_or(view.shading_mode);
    view.ground_grid = preset.ground_grid;
    view.cast_shadows = preset.cast_shadows;
    view.hdri_background = preset.hdri_background;
    // `mode` is the preset's own choice. A wireframe mode that was merely kept does not count
    // here; the view panel turns the overlay back on when it draws its options.
    view.wireframe_overlay = preset.wireframe || mode == ShadingMode::Wireframe;
    return mode;
}

}  // namespace kestrune
