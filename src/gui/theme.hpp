#pragma once

#include <string_view>

#include "config/app_config.hpp"
#include "framework/color.hpp"
#include "framework/context.hpp"
#include "infra/platform/platform.hpp"

namespace kestrune {

/// Gives the interface the light or dark look of a background preset, tinted with `accent`.
void apply_theme(std::string_view theme_name, const EnvironmentConfig& presets, ui::Color accent);

/// For each script, a font shipped in "assets" wins over the system's. Warns when there is none for Chinese and
/// Japanese.
void install_fonts(ui::Context& context, const FontFiles& system);

}  // namespace kestrune
