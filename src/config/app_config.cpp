/*
 * Builds the program's configuration by laying the values of a TOML file over built-in defaults.
 * `load` finds the file and hands its text to `parse`, which runs `read_config` on a default
 * `AppConfig`; that walks the tables and passes each group of fields to a small reader. Wrong
 * types are recorded in an error that the sections share, so the readers themselves return
 * nothing. The table of preset names serves both the reading and the later lookup by name.
 */
#include "config/app_config.hpp"

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "config/folders.hpp"
#include "config/toml_section.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

// A new preset needs a member, its values in the constructor and a row here; without the row
// neither the file nor `preset` can reach it.
constexpr std::pair<std::string_view, SceneTheme EnvironmentConfig::*> named_presets[] = {
    {"studio", &EnvironmentConfig::studio},     {"dark", &EnvironmentConfig::dark},
    {"grid", &EnvironmentConfig::grid},         {"blueprint", &EnvironmentConfig::blueprint},
    {"gradient", &EnvironmentConfig::gradient},
};

// `theme` arrives with its built-in values, so a table that sets just `wireframe` changes that and
// keeps the preset's colours.
void read_theme(TomlSection section, SceneTheme& theme) {
    section.read("sky_top_color", theme.sky_top_color);
    section.read("sky_bottom_color", theme.sky_bottom_color);
    section.read("sky_mid_color", theme.sky_mid_color);
    section.read("orthographic", theme.orthographic);
    section.read("ground_grid", theme.ground_grid);
    section.read("cast_shadows", theme.cast_shadows);
    section.read("hdri_background", theme.hdri_background);
    section.read("wireframe", theme.wireframe);
    section.read("shading_mode", theme.shading_mode);
    section.read("ui_palette", theme.ui_palette);
    section.read("label_key", theme.label_key);
}

void read_ui(TomlSection section, UiConfig& ui) {
    section.read("theme", ui.theme);
    // Takes a list of exactly three integers that fit in 8 bits; a component of 300 is an error of
    // the whole document.
    section.read("accent_color", ui.accent_color);
    section.read("studio_url", ui.studio_url);
}

void read_updater(TomlSection section, UpdaterConfig& updater) {
    section.read("enabled", updater.enabled);
    section.read("manifest_url", updater.manifest_url);
    section.read("fallback_manifest_url", updater.fallback_manifest_url);
    section.read("check_on_startup", updater.check_on_startup);
}

void read_services(TomlSection section, ServicesConfig& services) {
    section.read("api_host", services.api_host);
    section.read("api_key_prefix", services.api_key_prefix);
    section.read("second_provider", services.second_provider);
    section.read("second_provider_model", services.second_provider_model);
    section.read("file_host", services.file_host);
    section.read("file_mirror", services.file_mirror);
    section.read("hdri_library_host", services.hdri_library_host);
    section.read("bucket_prefix", services.bucket_prefix);
    section.read("cdn_prefix", services.cdn_prefix);
    section.read("token_host", services.token_host);
    section.read("storage_domain", services.storage_domain);
    section.read("support_address", services.support_address);
}

// The signature is the one that `read_toml` expects. Sections are small handles, and a missing
// table gives one whose reads do nothing, so no table has to be present.
void read_config(TomlSection top, AppConfig& config) {
    top.read("background_color", config.background_color);
    top.read("language", config.language);
    top.section("animation").read("auto_play_on_load", config.animation.auto_play_on_load);
    top.section("model").read("normalize_on_load", config.model.normalize_on_load);
    // The field is unsigned, so a negative rate is rejected rather than wrapped to a huge one.
    top.section("render").read("target_fps", config.render.target_fps);
    top.section("render").read("shadow_enabled", config.render.shadow_enabled);
    for (const auto& [name, theme] : named_presets) {
        // Here the table's name must match exactly, since TOML keys are case-sensitive; `preset`
        // is more lenient.
        read_theme(top.section("environment").section(name), config.environment.*theme);
    }
    read_ui(top.section("ui"), config.ui);
    read_updater(top.section("updater"), config.updater);
    read_api_config(top.section("api"), config.api);
    read_services(top.section("services"), config.services);
}

std::string find_config_file() {
    if (const auto beside = executable_directory()) {
        // `config_file_name` includes its "config/" folder. For a program in
        // "App.app/Contents/MacOS", the second candidate is
        // "App.app/Contents/Resources/config/molvar_kestrune.toml".
        for (const auto& folder : {*beside, join_path(parent_path(*beside), "Resources")}) {
            if (auto path = join_path(folder, config_file_name); path_exists(path)) return path;
        }
    }
    // Relative, so it resolves against the working directory. It is not checked for existence;
    // `load` copes with a file that can't be read.
    return std::string(config_file_name);
}

}  // namespace

// Fields not named here take the defaults of `SceneTheme`: `studio` and `dark` thus have the
// ground grid and shadows, and `blueprint` has no `shading_mode` at all. Designated initialisers
// must follow the order in which the fields are declared.
EnvironmentConfig::EnvironmentConfig()
    : studio{.sky_top_color = {0.96f, 0.965f, 0.975f},
             .sky_bottom_color = {0.76f, 0.78f, 0.82f},
             .sky_mid_color = {0.88f, 0.89f, 0.91f},
             .shading_mode = "textured",
             .ui_palette = "studio",
             .label_key = "view_panel.background_studio"},
      dark{.sky_top_color = {0.235f, 0.245f, 0.275f},
           .sky_bottom_color = {0.075f, 0.078f, 0.09f},
           .sky_mid_color = {0.15f, 0.156f, 0.178f},
           .shading_mode = "textured",
           .ui_palette = "dark",
           .label_key = "view_panel.background_dark"},
      grid{.sky_top_color = {0.91f, 0.915f, 0.925f},
           .sky_bottom_color = {0.91f, 0.915f, 0.925f},
           .sky_mid_color = {0.83f, 0.84f, 0.86f},
           .ground_grid = false,
           .cast_shadows = false,
           .wireframe = true,
           .shading_mode = "solid",
           .ui_palette = "studio",
           .label_key = "view_panel.background_grid"},
      blueprint{.sky_top_color = {0.69f, 0.82f, 0.96f},
                .sky_bottom_color = {0.69f, 0.82f, 0.96f},
                .sky_mid_color = {0.83f, 0.91f, 1.0f},
                .ground_grid = false,
                .cast_shadows = false,
                .wireframe = true,
                .ui_palette = "studio",
                .label_key = "view_panel.background_blueprint"},
      gradient{.sky_top_color = {0.73f, 0.8f, 0.97f},
               .sky_bottom_color = {1.0f, 0.87f, 0.77f},
               .sky_mid_color = {0.89f, 0.82f, 0.93f},
               .ground_grid = false,
               .shading_mode = "textured",
               .ui_palette = "studio",
               .label_key = "view_panel.background_gradient"} {}

const SceneTheme& EnvironmentConfig::preset(std::string_view name) const {
    for (const auto& [known, theme] : named_presets) {
        // " Studio " finds `studio`. The result refers into this object, so it must not outlive
        // it.
        if (equals_ignore_ascii_case(trim(name), known)) return this->*theme;
    }
    return dark;
}

Result<AppConfig> AppConfig::parse(std::string_view toml_text) { return read_toml(toml_text, read_config); }

AppConfig AppConfig::load() {
    const auto path = find_config_file();
    const auto text = read_text_file(path);
    // Any failure to read ends here without a log entry, as having no file is a normal case.
    if (!text) return {};
    auto config = parse(*text);
    if (!config) log_warn("Failed to parse {}: {}. Using defaults.", path, config.error().message);
    // One bad value discards the whole file, including the values read before it, so a
    // half-applied configuration can't result.
    return std::move(config).value_or(AppConfig{});
}

}  // namespace kestrune
