/*
 * Draws the view settings as chips and toggles and applies clicks to them. Display options are
 * written straight into the settings, a matcap is only requested through an action, and shading
 * modes and themes do both. The order of the sections matters: a shading mode clicked at the top
 * decides in the same call whether the matcap library is drawn, and what a theme sets already
 * shows in the display options below it.
 */
#include "gui/panels/view_panel.hpp"

#include "gui/gui_state.hpp"
#include "gui/panels/matcap_grid.hpp"
#include "gui/scene_theme.hpp"
#include "gui/shared/widgets.hpp"
#include "gui/theme.hpp"

namespace kestrune {
namespace {

constexpr std::string_view theme_names[] = {"studio", "dark", "grid", "blueprint", "gradient"};

void request_shading_mode(UiActions& actions, ShadingMode mode) {
    actions.push_back(action::SetShadingMode{mode});
    // Choosing a shading mode also drops the matcap.
    actions.push_back(action::SetMatcap{std::nullopt});
}

void show_shading_modes(ViewSettings& view, UiActions& actions) {
    muted_section_heading(tr("view_panel.shading_mode"));
    // The position of a label is cast to and from `ShadingMode`, so the labels must keep the order
    // of the enum.
    const std::string_view labels[] = {tr("view_panel.solid"), tr("view_panel.textured"), tr("view_panel.normal"),
                                       tr("view_panel.wireframe")};
    const auto clicked = choice_chips(labels, static_cast<std::size_t>(view.shading_mode));
    if (!clicked) return;
    view.shading_mode = static_cast<ShadingMode>(*clicked);
    // Assigned rather than or-ed, so picking any other mode turns the overlay off.
    view.wireframe_overlay = view.shading_mode == ShadingMode::Wireframe;
    request_shading_mode(actions, view.shading_mode);
}

void show_matcap_library(std::optional<Matcap> selected, UiActions& actions) {
    muted_section_heading(tr("view_panel.matcap_library"));
    // A click on the selected matcap clears it, a click on another one selects that.
    if (const auto clicked = matcap_grid(selected))
        actions.push_back(action::SetMatcap{clicked == selected ? std::nullopt : clicked});
}

void change_theme(ThemeChoice& theme, ViewSettings& view, UiActions& actions, std::string_view name) {
    const auto& presets = theme.environment_config;
    theme.theme_name = name;
    // A preset that names no shading mode leaves both the mode and the matcap alone.
    if (const auto mode = apply_scene_theme(view, presets.preset(name))) request_shading_mode(actions, *mode);
    actions.push_back(action::FadeSky{scene_theme_for(presets, name)});
    actions.push_back(action::SetTheme{theme.theme_name});
    apply_theme(name, presets, theme.accent);
}

void show_themes(ThemeChoice& theme, ViewSettings& view, UiActions& actions) {
    muted_section_heading(tr("view_panel.theme"));
    std::vector<std::string_view> labels;
    std::optional<std::size_t> current;
    for (const auto name : theme_names) {
        // Taken before the label is added, so the size is the index this label will get. A theme
        // name outside the list leaves `current` empty.
        if (name == theme.theme_name) current = labels.size();
        labels.push_back(tr(theme.environment_config.preset(name).label_key));
    }
    if (const auto clicked = choice_chips(labels, current)) change_theme(theme, view, actions, theme_names[*clicked]);
}

void show_display_options(ViewSettings& view) {
    muted_section_heading(tr("view_panel.display_options"));
    const std::string_view normals[] = {tr("view_panel.smooth"), tr("view_panel.flat")};
    // Chip 0 is smooth and chip 1 is flat; the comparison looks at the value inside the optional.
    if (const auto clicked = choice_chips(normals, view.flat_normals ? 1 : 0)) view.flat_normals = clicked == 1;
    ui::space(6);

    const bool only_wires = view.shading_mode == ShadingMode::Wireframe;
    // Wireframe mode implies the overlay. It is forced on at each draw and its toggle is disabled,
    // so the two cannot disagree. The overlay stays on if the mode is later changed without
    // resetting it.
    view.wireframe_overlay |= only_wires;
    toggle_row(tr("view_panel.wireframe"), view.wireframe_overlay, !only_wires);
    toggle_row(tr("view_panel.ground_grid"), view.ground_grid);
    toggle_row(tr("view_panel.shadows"), view.cast_shadows);
}

}  // namespace

void show_view_panel(GuiState& gui) {
    show_shading_modes(gui.view, gui.actions);
    if (gui.view.shading_mode == ShadingMode::Solid) {
        section_separator();
        show_matcap_library(gui.view.matcap, gui.actions);
    }
    section_separator();
    show_themes(gui.theme, gui.view, gui.actions);
    section_separator();
    show_display_options(gui.view);
}

}  // namespace kestrune
