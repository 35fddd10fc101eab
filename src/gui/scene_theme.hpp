#pragma once

#include "config/app_config.hpp"
#include "render/view_settings.hpp"

// What a background preset means for the viewport.

namespace kestrune {

/// The preset's colours, drawn in the style that goes with its name.
SkyPalette scene_theme_for(const EnvironmentConfig& presets, std::string_view theme_name);

/// The blueprint keeps its paper: the environment is never shown behind it.
bool theme_shows_background(std::string_view theme_name);

/// Sets the switches that the preset decides. Returns its shading mode, if it names one, which is then set too.
std::optional<ShadingMode> apply_scene_theme(ViewSettings& view, const SceneTheme& preset);

}  // namespace kestrune
