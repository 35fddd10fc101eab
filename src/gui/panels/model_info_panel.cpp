/*
 * Builds the whole model info panel from the inspection of the loaded model, section by section
 * from top to bottom. What the panel remembers between calls is in `ModelInfoView`, and it is
 * checked against the model's revision before anything is drawn. Clicks take one of two ways:
 * switches of the interface, such as the clip list or the skeleton, are flipped in place through
 * references, while requests that concern the model, playback or export are queued in
 * `gui.actions`. A new selection in the node tree also steers the material section further down in
 * the same call.
 */
#include "gui/panels/model_info_panel.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/decimal.hpp"
#include "gui/gui_state.hpp"
#include "gui/panels/model_info/dimensions.hpp"
#include "gui/panels/model_info/rows.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune::model_info {
namespace {

constexpr std::pair<std::string_view, std::string_view> format_tooltips[] = {
    {"GLB", "model_info.tooltip_glb"},  {"GLTF", "model_info.tooltip_glb"}, {"FBX", "model_info.tooltip_fbx"},
    {"OBJ", "model_info.tooltip_obj"},  {"PLY", "model_info.tooltip_ply"},  {"STL", "model_info.tooltip_stl"},
    {"3MF", "model_info.tooltip_3mf"},  {"PMX", "model_info.tooltip_pmx"},  {"USD", "model_info.tooltip_usd"},
    {"USDA", "model_info.tooltip_usd"}, {"USDC", "model_info.tooltip_usd"}, {"USDZ", "model_info.tooltip_usd"}};

// The tree's rows and the previews belong to one model, and the previews are keyed by addresses
// inside it. The selected material is not reset here; the material section corrects an index that
// is out of range.
void forget_stale_previews(ModelInfoView& view, std::uint64_t model_revision) {
    // The exchange stores the new revision and compares the old one in a single step, so the
    // caches are dropped once per change.
    if (std::exchange(view.model_revision, model_revision) == model_revision) return;
    view.hierarchy.rows.reset();
    view.materials.previews.clear();
}

void count_row(std::string_view label_key, std::size_t count) { info_row(tr(label_key), std::to_string(count)); }

/// A count that switches `shown`, unless there is nothing to show.
void toggle_count_row(std::string_view label_key, std::size_t count, bool& shown) {
    // With a count of 0 the row cannot be clicked and `shown` keeps its value, so it may stay true
    // with nothing to show.
    if (toggle_info_row(tr(label_key), std::to_string(count), count != 0, shown)) shown = !shown;
}

// The comparison is exact, capitals included. An unlisted format gives an empty text, which the
// heading takes as having no tooltip.
std::string_view format_tooltip(std::string_view format) {
    for (const auto& [name, key] : format_tooltips) {
        if (name == format) return tr(key);
    }
    return {};
}

void show_heading(const std::string& format, bool& hovered) {
    const auto tooltip = format_tooltip(format);
    // The colour is needed before the heading exists, so it follows the hover state of the
    // previous call and lags by one frame.
    const ui::Color color = accent_if(hovered && !tooltip.empty()).value_or(ui::secondary_text);
    hovered = section_heading(tr("model_info.model", {{"format", format}}), color).tooltip(tooltip).hovered;
}

void show_geometry(const ModelFacts& facts) {
    count_row("model_info.vertices", facts.vertices);
    count_row("model_info.faces", facts.faces);
    count_row("model_info.tri_faces", facts.tri_faces);
    // Quads and n-gons get a row only when there are some, while the three counts above are shown
    // even at 0.
    if (facts.quad_faces != 0) count_row("model_info.quad_faces", facts.quad_faces);
    if (facts.ngon_faces != 0) count_row("model_info.ngon_faces", facts.ngon_faces);
    if (const auto dimensions = dimensions_text(facts)) info_row(tr("model_info.dimensions"), *dimensions);
    if (facts.unit_scale) info_row(tr("model_info.unit_scale"), plain_decimal(*facts.unit_scale));
}

std::string vertex_color_label(const std::vector<MaterialTextureInfo>& materials, std::size_t material) {
    // `material` is compared with the material slot and not used as an index into the list.
    // Without a match the plain word "Material" stands in for the name.
    const auto found = std::ranges::find(materials, material, &MaterialTextureInfo::material_slot);
    return fmt::format("  {} {}", tr("model_info.vertex_color"), found == materials.end() ? "Material" : found->name);
}

bool vertex_color_row(std::string_view label, bool on) {
    bool clicked = false;
    ui::split_row(
        [&] { clicked = ui::clickable_label(label, {.color = ui::visuals().weak_text}, ui::accent_text()).clicked; },
        [&] { switch_mark(on); });
    return clicked;
}

void show_vertex_data(const ModelInspection& inspection, const std::vector<bool>& flags, UiActions& actions) {
    // Gathers the indices of the coloured materials, so that a row number can be turned back into
    // a material. Flags of false, true, true give 1 and 2, and row 0 then switches material 1.
    std::vector<std::size_t> colored;
    for (std::size_t material = 0; material < inspection.material_vertex_colors.size(); ++material) {
        if (inspection.material_vertex_colors[material]) colored.push_back(material);
    }
    if (!inspection.has_vertex_colors || colored.empty()) return;

    section_separator();
    muted_section_heading(tr("model_info.vertex_color_section"));
    ui::column([&] {
        ui::set_spacing_y(switch_row_gap);
        // The rows share one fixed height, which lets the list work out which of them are in view.
        ui::visible_rows(colored.size(), ui::interact_height, [&](std::size_t row) {
            const auto material = colored[row];
            // A single coloured material needs no name to tell it apart.
            const auto label = colored.size() == 1 ? std::string(tr("model_info.vertex_color"))
                                                   : vertex_color_label(inspection.materials, material);
            // As with the texture slots, a material past the end of the flags counts as on. The
            // click only queues the action, so the mark changes once that has been carried out.
            if (vertex_color_row(label, material >= flags.size() || flags[material]))
                actions.push_back(action::ToggleVertexColors{material});
        });
    });
}

void show_fbx_facts(const ModelFacts& facts) {
    // Both facts are optional and are tested for being present, so the gap is left only when a row
    // follows.
    if (facts.fbx_version || facts.has_embedded_media) ui::space(2);
    // The thousands are the major version: 7400 is shown as "7.400".
    if (const auto version = facts.fbx_version)
        info_row(tr("model_info.fbx_version"), fmt::format("{}.{}", *version / 1000, *version % 1000));
    // The first test asks whether the fact is known, the second for its value. A known false still
    // gets a row, which says no.
    if (const auto embedded = facts.has_embedded_media)
        info_row(tr("model_info.embedded_media"), tr(*embedded ? "common.yes" : "common.no"));
}

std::optional<std::size_t> first_selected_material(const ModelView& model) {
    if (!model.selection) return std::nullopt;
    for (const auto draw_unit : *model.selection) {
        if (draw_unit < model.draw_unit_meshes.size()) return model.draw_unit_meshes[draw_unit];
    }
    return std::nullopt;
}

/// Returns the material slot of a node that has just been selected.
std::optional<std::size_t> show_hierarchy(HierarchyView& view, ModelView& model, UiActions& actions) {
    if (model.model_inspection->hierarchy.empty()) return std::nullopt;
    section_separator();
    const auto changes = show_hierarchy_section(view, model);
    // The section has already edited the model's switches, so the action carries the state after
    // the click. It is queued before the selection is looked at, since the early return below
    // would otherwise lose it.
    if (changes.visibility_changed) actions.push_back(action::SetMeshVisibility{model.switches.mesh_visibility});
    // A target is returned only in the call in which the selection changed. Returned on each call,
    // it would undo the arrows of the material selector.
    if (!changes.selection_changed) return std::nullopt;
    actions.push_back(action::SetMeshSelection{model.selection});
    return first_selected_material(model);
}

std::string texture_count_text(const ModelInspection& inspection) {
    auto count = std::to_string(inspection.texture_count);
    if (inspection.embedded_texture_count == 0) return count;
    return tr("model_info.texture_count_with_missing",
              {{"count", count}, {"missing", std::to_string(inspection.embedded_texture_count)}});
}

void show_material_counts(const ModelInspection& inspection, bool& uv_editor_open) {
    ui::space(6);
    count_row("model_info.material_count", inspection.material_count);
    info_row(tr("model_info.texture_count"), texture_count_text(inspection));
    // The number of UV sets doubles as the switch of the UV editor, and without any set it cannot
    // be clicked.
    toggle_count_row("model_info.uv_count", inspection.uv_sets, uv_editor_open);
}

void show_animation_heading(const ModelFacts& facts, DrawerFlags& drawers) {
    // Either clips or skins make the heading clickable. With neither it senses only hovering and
    // keeps the secondary colour, even if the drawer is open.
    const bool animated = facts.animation_count != 0 || facts.skin_count != 0;
    const ui::Color color = accent_if(animated && drawers.animation_panel_open).value_or(ui::secondary_text);
    if (section_heading(tr("model_info.animation_title"), color, animated ? ui::Sense::Click : ui::Sense::Hover)
            .clicked)
        toggle_drawer(drawers, DrawerKind::Animation);
}

/// Returns the clip that was clicked.
std::optional<std::size_t> clip_list(const PlaybackView& playback) {
    constexpr ui::Themed fill{{24, 24, 27}, {246, 246, 246, 235}};
    std::optional<std::size_t> clicked;
    ui::space(4);
    ui::frame({.margin = ui::Margin::all(6), .corners = 4, .fill = fill},
              [&] { clicked = text_tab_strip(playback.clip_names, playback.selected_clip); });
    return clicked;
}

void show_animation(GuiState& gui, const ModelFacts& facts) {
    show_animation_heading(facts, gui.drawers);
    bool& expanded = gui.model_info.clip_list_expanded;
    toggle_count_row("model_info.animation_count", facts.animation_count, expanded);
    // The count is tested again because `expanded` stays true when a model without clips follows
    // one whose list was open. The names are tested too, as they come from the playback state and
    // not from the facts.
    const bool lists_clips = expanded && facts.animation_count != 0 && !gui.playback.clip_names.empty();
    if (const auto clip = lists_clips ? clip_list(gui.playback) : std::nullopt) {
        // The selection is set at once, so that the interface does not wait for the queued action
        // to show the chosen clip.
        gui.playback.selected_clip = *clip;
        gui.actions.push_back(action::PlayClip{*clip});
        open_drawer(gui.drawers, DrawerKind::Animation);
    }
    toggle_count_row("model_info.skin_count", facts.skin_count, gui.model.show_skeleton);
}

void show_notice(std::string_view notice) {
    section_separator();
    muted_section_heading(tr("model_info.notice_title"));
    ui::label(notice);
}

void show_export_buttons(UiActions& actions) {
    if (quiet_wide_button(tr("tools.model_inspection")).clicked) actions.push_back(action::SaveInspectionReport{});
    if (quiet_wide_button(tr("menu.export_raw_data")).clicked) actions.push_back(action::ExportRawData{});
}

}  // namespace
}  // namespace kestrune::model_info

namespace kestrune {

void show_model_info_panel(GuiState& gui) {
    using namespace model_info;
    const auto& inspection = *gui.model.model_inspection;
    auto& view = gui.model_info;
    // Must come before the sections, which would otherwise use rows and preview addresses of the
    // previous model.
    forget_stale_previews(view, gui.model.model_revision);

    show_heading(inspection.format, view.model_heading_hovered);
    show_geometry(inspection);
    show_vertex_data(inspection, gui.model.switches.vertex_color_flags, gui.actions);
    show_fbx_facts(inspection);
    // The tree has to be shown before the materials, because its result decides which material
    // they turn to.
    const auto jump_target = show_hierarchy(view.hierarchy, gui.model, gui.actions);
    section_separator();
    show_material_section(view.materials, gui.model, jump_target, gui.actions);
    show_material_counts(inspection, gui.drawers.uv_editor_open);
    section_separator();
    show_animation(gui, inspection);
    if (inspection.notice) show_notice(*inspection.notice);
    section_separator();
    show_export_buttons(gui.actions);
}

}  // namespace kestrune
