/*
 * Flattens the tree into the rows to be shown and gathers the meshes of its nodes in one list
 * beside them. The walk appends a node's meshes directly before those of its children, so a row
 * can describe its subtree by a start and a count. A collapsed node adds the meshes below it all
 * the same, but no rows for them.
 */
#include "gui/panels/model_info/hierarchy_rows.hpp"

// The importers have cut these trees off at `max_hierarchy_depth`, so recursion is safe.

namespace kestrune::model_info {
namespace {

void collect_subtree_meshes(const HierarchyNode& node, std::vector<std::size_t>& meshes) {
    meshes.insert(meshes.end(), node.meshes.begin(), node.meshes.end());
    for (const auto& child : node.children) collect_subtree_meshes(child, meshes);
}

void append_rows(HierarchyRows& tree, const std::vector<HierarchyNode>& nodes, const HierarchyFilter& filter,
                 ui::Id parent, std::size_t depth) {
    for (std::size_t position = 0; position < nodes.size(); ++position) {
        const auto& node = nodes[position];
        // Made from positions and not from names, so siblings of the same name stay apart.
        const ui::Id id = ui::make_id(parent, std::to_string(position));
        if (filter.mesh_only && node.meshes.empty()) {
            // The depth is passed on unchanged, so the children of a node left out move up to its
            // level.
            append_rows(tree, node.children, filter, id, depth);
            continue;
        }

        // A toggle reverses the starting state: a toggled row is closed with `mesh_only` and open
        // without it.
        const bool expanded = filter.mesh_only != filter.toggled.contains(id);
        const auto index = tree.rows.size();
        tree.rows.push_back(
            {.node = &node, .id = id, .depth = depth, .first_mesh = tree.meshes.size(), .expanded = expanded});
        if (expanded) {
            tree.meshes.insert(tree.meshes.end(), node.meshes.begin(), node.meshes.end());
            append_rows(tree, node.children, filter, id, depth + 1);
        } else {
            collect_subtree_meshes(node, tree.meshes);
        }

        // Looked up by index, and not before now, because the recursion may have grown `rows` and
        // moved its elements.
        auto& row = tree.rows[index];
        row.mesh_count = tree.meshes.size() - row.first_mesh;
        // With the filter on, an arrow needs meshes further down: 5 in the subtree and 2 of the
        // node's own give one, 2 and 2 do not.
        row.has_children = filter.mesh_only ? row.mesh_count > node.meshes.size() : !node.children.empty();
    }
}

}  // namespace

HierarchyRows flatten_hierarchy_rows(const std::vector<HierarchyNode>& roots, const HierarchyFilter& filter) {
    HierarchyRows tree;
    // Each mode starts from an id of its own, so rows toggled in one leave the other as it was.
    append_rows(tree, roots, filter, ui::make_id(0, filter.mesh_only ? "hierarchy_meshes" : "hierarchy_all"), 0);
    return tree;
}

}  // namespace kestrune::model_info
