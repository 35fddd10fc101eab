/*
 * Draws the lighting controls anew on each call and writes what the user changes straight into the
 * settings it was handed. The ambient half ends in either a colour button or the environment
 * controls, depending on the source chosen just above them. For the environment two values are
 * kept apart: `preset` is what the user asked for and `in_use` is what lights the scene, and the
 * code here sets the first but never the second. A new ambient source is also pushed as an action,
 * and a wish to try a download again is left in `environment.retry`.
 */
#include "gui/panels/lighting_panel.hpp"

#include <fmt/core.h>

#include "gui/gui_state.hpp"
#include "gui/panels/sun_dial.hpp"
#include "gui/scene_theme.hpp"
#include "gui/shared/dropdown.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune {
namespace {

using Stage = HdrPresetStatus::Stage;

/// The range of a slider, which starts at 0, and how its value is written.
struct SliderScale {
    float highest;
    float default_value;
    int decimals;
    std::string_view unit;
};

constexpr SliderScale ambient_scale{.highest = 2, .default_value = 1, .decimals = 2};
constexpr SliderScale directional_scale{.highest = 5, .default_value = 1, .decimals = 2};
constexpr SliderScale rotation_scale{.highest = 360, .default_value = 0, .decimals = 0, .unit = "°"};

/// The track is named by the label's key.
ui::Response value_slider(std::string_view label_key, float& value, const SliderScale& scale) {
    // The number of decimals is itself an argument of the format: 1.5 with two decimals and no
    // unit gives "1.50", and 90 with none gives "90°". The text is made before the slider runs, so
    // it shows the value as it was when the call began.
    const auto text = fmt::format("{:.{}f}{}", value, scale.decimals, scale.unit);
    ui::split_row([&] { ui::label(tr(label_key)); }, [&] { color_label(text, ui::primary_text); });
    return ui::slider(label_key, value, 0, scale.highest, scale.default_value);
}

std::string preset_label(EnvironmentPreset preset) {
    return std::string(tr(fmt::format("lighting_panel.environment_{}", environment_preset_id(preset))));
}

std::string preset_row_text(EnvironmentPreset preset, Stage stage) {
    auto label = preset_label(preset);
    if (stage == Stage::Downloading) return label + "  …";
    // A stage that is none of the three named here falls through to the note below, so a preset
    // with a failure to report is also listed as not downloaded.
    if (stage == Stage::Loading || stage == Stage::Available) return label;
    return fmt::format("{} ({})", label, tr("lighting_panel.environment_not_downloaded"));
}

void environment_rows(EnvironmentChoice& environment) {
    // The index is both the preset's enum value and its place in `statuses`, so the presets have
    // to be numbered from 0 without gaps.
    for (std::size_t index = 0; index < environment_preset_count; ++index) {
        const auto preset = static_cast<EnvironmentPreset>(index);
        const auto text = preset_row_text(preset, environment.statuses[index].stage);
        // The mark stays with the preset that lights the scene. A click records a wish in
        // `preset`, and the mark moves once `in_use` has followed.
        if (dropdown_item(preset == environment.in_use, text).clicked) environment.preset = preset;
    }
}

std::string failure_text(const HdrFailureReason& failure) {
    using enum HdrFailureReason::Kind;
    switch (failure.kind) {
        case NoConnection: return std::string(tr("lighting_panel.environment_failed_offline"));
        case ErrorStatus:
            return std::string(
                tr("lighting_panel.environment_failed_status", {{"status", std::to_string(failure.status)}}));
        case BadFile: return std::string(tr("lighting_panel.environment_failed_bad_file"));
        case NoSource: return std::string(tr("lighting_panel.environment_failed_no_source"));
        // Leaves the switch for the general text below it, which needs no further detail from the
        // failure.
        case Other: break;
    }
    return std::string(tr("lighting_panel.environment_failed"));
}

/// Of the chosen preset, which is named while another still lights the scene.
void show_download_status(EnvironmentChoice& environment) {
    const auto status = environment.statuses[index_of(environment.preset)];
    // These two stages have nothing to report, so they take up no space either.
    if (status.stage == Stage::NotDownloaded || status.stage == Stage::Available) return;
    const auto named = [&](std::string text) {
        // The dropdown above shows the name of the preset in use. A message about another one
        // therefore begins with that one's name, or it would be read as being about the wrong
        // preset.
        if (environment.preset == environment.in_use) return text;
        return fmt::format("{}: {}", preset_label(environment.preset), text);
    };
    ui::space(4);
    if (status.stage == Stage::Downloading) {
        thin_progress_bar(status.progress);
        // The progress is a fraction, and is rounded to a whole number: 0.426 is written as 43.
        const auto percent = fmt::format("{:.0f}", status.progress * 100);
        hint_label(named(std::string(tr("lighting_panel.environment_downloading", {{"percent", percent}}))));
    } else if (status.stage == Stage::Loading) {
        hint_label(named(std::string(tr("lighting_panel.environment_loading"))));
    } else {
        // The reason can be long: the link has a row of its own.
        hint_label(named(failure_text(status.failure)));
        // Or-ed in, so that a request already standing is not wiped out by a frame without a
        // click.
        environment.retry |= link_label(tr("lighting_panel.environment_retry")).clicked;
    }
}

void show_environment(GuiState& gui) {
    wide_dropdown("environment_preset", preset_label(gui.environment.in_use),
                  [&] { environment_rows(gui.environment); });
    show_download_status(gui.environment);
    ui::space(6);

    // The theme decides whether a background can be seen at all. If not, the hint says why the
    // switch is of no use, and the stored choice is not reset here.
    const bool can_show = theme_shows_background(gui.theme.theme_name);
    toggle_row(tr("lighting_panel.show_background"), gui.view.hdri_background, can_show);
    if (!can_show) hint_label(tr("lighting_panel.background_unavailable_blueprint"));
    value_slider("lighting_panel.rotation", gui.lighting.environment_rotation, rotation_scale)
        .tooltip(tr("lighting_panel.rotation_hint"));
}

void show_ambient_color(Vec3& color) {
    ui::split_row([] { ui::label(tr("lighting_panel.ambient_color")); },
                  [&] { ui::color_edit_button("ambient_color", color); });
}

void show_ambient_sources(AmbientSource& source, UiActions& actions) {
    // The place of a label is cast to and from `AmbientSource`, so the labels have to stand in the
    // order of its enumerators.
    const std::string_view labels[] = {tr("lighting_panel.ambient_source_color"),
                                       tr("lighting_panel.ambient_source_hdri")};
    const auto clicked = choice_chips(labels, static_cast<std::size_t>(source));
    if (!clicked) return;
    // Set here as well as sent: `show_ambient_light` reads the source right after this call, and
    // so already draws the controls that belong to the new one.
    source = static_cast<AmbientSource>(*clicked);
    actions.push_back(action::SetAmbientSource{source});
}

void show_ambient_light(GuiState& gui) {
    auto& lighting = gui.lighting;
    muted_section_heading(tr("lighting_panel.ambient_light"));
    // Nothing below depends on this switch, so the light can be set up while it is off.
    toggle_row(tr("lighting_panel.enabled"), lighting.ambient_enabled);
    value_slider("lighting_panel.intensity", lighting.ambient_intensity, ambient_scale);
    ui::space(4);
    show_ambient_sources(lighting.ambient_source, gui.actions);
    ui::space(6);
    if (lighting.ambient_source == AmbientSource::Hdri)
        show_environment(gui);
    else
        show_ambient_color(lighting.ambient_color);
}

void show_directional_light(LightingSettings& lighting) {
    muted_section_heading(tr("lighting_panel.directional_light"));
    toggle_row(tr("lighting_panel.enabled"), lighting.directional_enabled);
    value_slider("lighting_panel.intensity", lighting.directional_intensity, directional_scale);
    ui::space(6);
    sun_dial(lighting.sun_azimuth).tooltip(tr("lighting_panel.direction_hint"));
}

}  // namespace

void show_lighting_panel(GuiState& gui) {
    show_ambient_light(gui);
    section_separator();
    show_directional_light(gui.lighting);
}

}  // namespace kestrune
