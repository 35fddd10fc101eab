#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "base/result.hpp"

namespace kestrune {

/// One background preset. Colours are sRGB, 0 to 1.
struct SceneTheme {
    Vec3 sky_top_color{0.0f};
    Vec3 sky_bottom_color{0.0f};
    Vec3 sky_mid_color{0.0f};
    bool orthographic = false;
    bool ground_grid = true;
    bool cast_shadows = true;
    bool hdri_background = false;
    bool wireframe = false;
    std::optional<std::string> shading_mode;
    /// "dark", or any other name for the light interface.
    std::string ui_palette;
    std::string label_key;

    bool operator==(const SceneTheme&) const = default;
};

struct EnvironmentConfig {
    SceneTheme studio;
    SceneTheme dark;
    SceneTheme grid;
    SceneTheme blueprint;
    SceneTheme gradient;

    /// The built-in presets.
    EnvironmentConfig();

    /// Blanks and ASCII case don't count; an unknown name gives `dark`.
    const SceneTheme& preset(std::string_view name) const;

    bool operator==(const EnvironmentConfig&) const = default;
};

struct UiConfig {
    std::string theme = "dark";
    std::array<std::uint8_t, 3> accent_color{249, 207, 0};
    std::string studio_url;
};

struct UpdaterConfig {
    bool enabled = true;
    std::string manifest_url;
    std::string fallback_manifest_url;
    bool check_on_startup = true;
};

struct RenderConfig {
    /// 0 for no limit.
    std::uint32_t target_fps = 60;
    bool shadow_enabled = true;
};

struct AnimationConfig {
    bool auto_play_on_load = true;
};

struct ModelConfig {
    bool normalize_on_load = true;
};

struct ApiProfile {
    std::string name = "Default";
    std::string provider = "molvar";
    std::string api_key;

    bool operator==(const ApiProfile&) const = default;
};

struct ApiConfig {
    std::vector<ApiProfile> profiles{ApiProfile{}};
    /// May lie outside the list.
    std::size_t active_profile = 0;

    bool operator==(const ApiConfig&) const = default;
};

/// Where the online services are deployed. Nothing is sent to one that is left empty.
struct ServicesConfig {
    std::string api_host;
    std::string api_key_prefix;
    std::string second_provider;
    std::string second_provider_model;
    std::string file_host;
    std::string file_mirror;
    std::string hdri_library_host = "dl.polyhaven.org";
    std::string bucket_prefix;
    std::string cdn_prefix;
    std::string token_host;
    std::string storage_domain;
    std::string support_address;
};

/// Read once at start-up and never written.
struct AppConfig {
    /// Behind the splash. sRGB, 0 to 1.
    Vec3 background_color{0.075f, 0.078f, 0.09f};
    /// A locale code or "auto".
    std::string language = "auto";
    AnimationConfig animation;
    EnvironmentConfig environment;
    ModelConfig model;
    UiConfig ui;
    UpdaterConfig updater;
    RenderConfig render;
    ApiConfig api;
    ServicesConfig services;

    /// A value that the text leaves out keeps its default; one of the wrong type is an error.
    static Result<AppConfig> parse(std::string_view toml_text);

    /// From the file beside the program, in its bundle or under the working directory. Without one, or with a
    /// warning when it is malformed, the defaults.
    static AppConfig load();
};

}  // namespace kestrune
