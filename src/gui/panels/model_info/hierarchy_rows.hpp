#pragma once

#include <span>
#include <unordered_set>
#include <vector>

#include "framework/interaction.hpp"
#include "model-import/import_summary.hpp"

namespace kestrune::model_info {

/// How the user wants the tree shown. It outlives the model.
struct HierarchyFilter {
    /// Leaves out the nodes that carry no mesh. Nodes start expanded with it, and collapsed without.
    bool mesh_only = false;
    /// The rows that are not as they started.
    std::unordered_set<ui::Id> toggled;

    void toggle(ui::Id row) {
        if (!toggled.erase(row)) toggled.insert(row);
    }
};

struct HierarchyRow {
    const HierarchyNode* node;
    /// Stands for the node's path from the roots, under this filter mode.
    ui::Id id;
    std::size_t depth;
    /// The subtree's part of `HierarchyRows::meshes`.
    std::size_t first_mesh, mesh_count = 0;
    bool has_children = false;
    bool expanded;
};

/// The rows of a tree, top to bottom. They point into the tree.
struct HierarchyRows {
    std::vector<HierarchyRow> rows;
    /// The draw units of all nodes, depth first, so that those of any subtree lie together.
    std::vector<std::size_t> meshes;

    std::span<const std::size_t> subtree_meshes(const HierarchyRow& row) const {
        return std::span(meshes).subspan(row.first_mesh, row.mesh_count);
    }
};

HierarchyRows flatten_hierarchy_rows(const std::vector<HierarchyNode>& roots, const HierarchyFilter& filter);

}  // namespace kestrune::model_info
