/*
 * Shows the tree as a column of visibility marks beside a column of names, and tells the caller
 * whether visibility or selection has changed. The flattened rows are cached in `view.rows`: they
 * are built when absent, and dropped when a filter button is clicked or a row is toggled. Drawing
 * holds references into that cache, so a click on an arrow is merely noted in `TreeFrame` and
 * carried out once the scroll area is done. Visibility and selection, by contrast, are written to
 * the model at once.
 */
#include "gui/panels/model_info/hierarchy_section.hpp"

#include <algorithm>

#include "gui/shared/nav_icon.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune::model_info {
namespace {

using Meshes = std::span<const std::size_t>;

constexpr float filter_button_side = 24;
constexpr float lowest_tree = 60, highest_tree = 220;
constexpr Vec2 row_spacing{4, 2};
/// The size of a mark and of an arrow; its width is also one step of indentation.
constexpr Vec2 cell{14, 18};

/// What a frame's rows read, and what their clicks leave behind.
struct TreeFrame {
    const HierarchyRows& tree;
    ModelView& model;
    HierarchyChanges changes;
    std::optional<ui::Id> toggled_row;
};

bool all_visible(Meshes meshes, const std::vector<bool>& visibility) {
    // A mesh beyond the end of the list counts as visible. So does an empty set of meshes, which
    // is why both callers test for that first.
    return std::ranges::all_of(meshes, [&](std::size_t mesh) { return mesh >= visibility.size() || visibility[mesh]; });
}

void show_header(HierarchyView& view) {
    const auto filter_button = [&](std::string_view id, NavIcon icon, std::string_view tooltip_key, bool mesh_only) {
        if (!icon_button(id, icon, tr(tooltip_key), view.filter.mesh_only == mesh_only, filter_button_side)) return;
        view.filter.mesh_only = mesh_only;
        // The cached rows belong to the old filter. The header is drawn before the cache is
        // tested, so they are rebuilt within the same call.
        view.rows.reset();
    };
    ui::split_row([] { muted_section_heading(tr("model_info.hierarchy")); },
                  [&] {
                      ui::set_spacing_x(row_spacing.x);
                      filter_button("hierarchy_all", NavIcon::Hierarchy, "model_info.hierarchy_all", false);
                      filter_button("hierarchy_meshes", NavIcon::Mesh, "model_info.hierarchy_mesh_only", true);
                  });
}

void show_visibility_mark(TreeFrame& frame, const HierarchyRow& row) {
    const Meshes meshes = frame.tree.subtree_meshes(row);
    if (meshes.empty()) return;
    auto& visibility = frame.model.switches.mesh_visibility;
    // A subtree that is partly hidden counts as hidden, so the first click shows the whole of it
    // and the next one hides it.
    const bool visible = all_visible(meshes, visibility);

    const auto mark = ui::widget("visibility", cell);
    ui::paint_widget_background(mark, 3);
    ui::paint_text(mark.rect.center(), ui::anchor::center, visible ? "○" : "—",
                   {.size = 9, .color = ui::visuals_for(mark).text});
    if (!mark.clicked) return;
    for (const auto mesh : meshes) {
        if (mesh < visibility.size()) visibility[mesh] = !visible;
    }
    frame.changes.visibility_changed = true;
}

void show_arrow(TreeFrame& frame, const HierarchyRow& row) {
    // Fills the arrow's width and the gap after it, 14 + 4 = 18, so that names with and without an
    // arrow line up.
    if (!row.has_children) return ui::space(cell.x + row_spacing.x);
    if (ui::collapsing_arrow("expand", cell, ui::animate_bool(row.id, row.expanded)).clicked)
        frame.toggled_row = row.id;
}

ui::Color name_color(const TreeFrame& frame, const HierarchyRow& row) {
    // A node without meshes of its own is always written in the weaker colour, and one with meshes
    // as soon as anything in its subtree is hidden.
    const bool draws =
        !row.node->meshes.empty() && all_visible(frame.tree.subtree_meshes(row), frame.model.switches.mesh_visibility);
    return draws ? ui::primary_text : ui::secondary_text;
}

void show_name_row(TreeFrame& frame, const HierarchyRow& row) {
    // A node with meshes of its own stands for those alone, and one without for whatever lies
    // below it.
    const Meshes meshes = row.node->meshes.empty() ? frame.tree.subtree_meshes(row) : row.node->meshes;
    auto& selection = frame.model.selection;
    // The meshes are compared, not the rows, so a group without meshes of its own is marked
    // together with its child if that child holds the only ones.
    const bool selected = selection && std::ranges::equal(*selection, meshes);
    if (selected) ui::paint_rect(ui::available_rect(), 2, ui::visuals().selection_fill);

    ui::row(cell.y, [&] {
        ui::space(static_cast<float>(row.depth) * cell.x);
        show_arrow(frame, row);
        const ui::Color color = selected ? ui::accent_text() : name_color(frame, row);
        if (!ui::clickable_label(row.node->name, {.size = 11, .color = color}).clicked) return;
        // A second click on the selected name clears the selection, as does a click on a node with
        // no meshes at all.
        if (selected || meshes.empty())
            selection.reset();
        else
            selection.emplace(meshes.begin(), meshes.end());
        frame.changes.selection_changed = true;
    });
}

/// The names scroll sideways, and the marks stay where they are.
void show_columns(TreeFrame& frame) {
    const auto& rows = frame.tree.rows;
    const auto each_row = [&](auto show) {
        // Both columns go through the same rows at the same height, which keeps each mark beside
        // its name.
        ui::visible_rows(rows.size(), cell.y, [&](std::size_t index) { show(frame, rows[index]); });
    };
    ui::set_spacing(row_spacing);
    const ui::Rect marks = ui::available_rect(), names = marks.shrunk({.left = cell.x + row_spacing.x});
    ui::place(marks, ui::top_down, [&] { each_row(show_visibility_mark); });
    const Vec2 size = ui::place(
        names, ui::top_down, [&] { ui::horizontal_scroll_area("hierarchy_names", [&] { each_row(show_name_row); }); });
    // The columns were placed over the same area, so their space is taken once, as high as the
    // names but at least 60.
    ui::allocate({marks.width(), std::max(size.y, lowest_tree)});
}

}  // namespace

HierarchyChanges show_hierarchy_section(HierarchyView& view, ModelView& model) {
    show_header(view);
    // Needs `model_inspection` to be set when there is no cache. The rows point into its hierarchy
    // and must not be used after that is gone.
    if (!view.rows) view.rows = flatten_hierarchy_rows(model.model_inspection->hierarchy, view.filter);

    TreeFrame frame{*view.rows, model};
    ui::scroll_area("hierarchy_tree", {.max_height = highest_tree}, [&] { show_columns(frame); });
    if (frame.toggled_row) {
        view.filter.toggle(*frame.toggled_row);
        // `frame.tree` refers to the rows dropped here, so nothing but `frame.changes` may be read
        // afterwards.
        view.rows.reset();
    }
    return frame.changes;
}

}  // namespace kestrune::model_info
