#pragma once

#include <cstdint>
#include <optional>

#include "base/math.hpp"

// What the user chooses about the look of the viewport. The panels edit these records and the renderer reads them.

namespace kestrune {

enum class ShadingMode : std::uint8_t { Solid, Textured, Normal, Wireframe };

enum class Matcap : std::uint8_t { Plaster, Clay, HardSurface, Ceramic, Metal, Toon, Brass, RedWax };
inline constexpr std::size_t matcap_count = 8;

enum class SkyStyle : std::uint8_t { VerticalGradient, RadialGradient, Grid, DiagonalGradient };

/// Colours are sRGB, 0 to 1.
struct SkyPalette {
    Vec3 top{0.0f};
    Vec3 bottom{0.0f};
    Vec3 mid{0.0f};
    SkyStyle style = SkyStyle::VerticalGradient;
    /// In pixels, for `SkyStyle::Grid`.
    float grid_spacing = 0.0f;

    bool operator==(const SkyPalette&) const = default;
};

struct ViewSettings {
    ShadingMode shading_mode = ShadingMode::Textured;
    /// Replaces solid shading.
    std::optional<Matcap> matcap;
    bool wireframe_overlay = false;
    bool flat_normals = false;
    bool ground_grid = true;
    bool cast_shadows = true;
    bool hdri_background = false;

    bool operator==(const ViewSettings&) const = default;
};

enum class AmbientSource : std::uint8_t { Color, Hdri };

struct LightingSettings {
    bool ambient_enabled = true;
    float ambient_intensity = 1.0f;
    AmbientSource ambient_source = AmbientSource::Hdri;
    /// Linear.
    Vec3 ambient_color{0.8f};
    /// In degrees.
    float environment_rotation = 0.0f;

    bool directional_enabled = true;
    float directional_intensity = 1.0f;
    /// In radians: turns the light's base direction about the vertical axis.
    float sun_azimuth = 0.0f;

    bool operator==(const LightingSettings&) const = default;
};

}  // namespace kestrune
