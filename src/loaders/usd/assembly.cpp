/*
 * Gathers the triangles of USD meshes into one runtime model, then finishes that model with its
 * materials, its inspection record and a tree of its meshes. The assembly carries the state
 * between the steps: the growing index list and, under each mesh path, the numbers of its draw
 * units. Triangles have to be added before the model is completed, since completion moves the
 * materials and the model out and looks the draw units up by path.
 */
#include "loaders/usd/assembly.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "loaders/materials.hpp"

namespace kestrune {
namespace {

std::vector<std::string_view> path_names(std::string_view path) {
    path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
    return split(path, '/');
}

// The sum is taken in 64 bits, so it is clamped before it could wrap in 32.
void add_saturating(std::uint32_t& sum, std::uint64_t count) { sum = saturating_u32(sum + count); }

}  // namespace

void add_usd_triangles(UsdAssembly& assembly, const UsdMaterials& materials, const std::string& path, UsdMeshData& mesh,
                       std::size_t base_vertex) {
    auto& model = assembly.model;
    for (auto& [material, indices] : mesh.indices_by_material) {
        // Both this number and the first index are read before the lists grow. With 300 indices
        // present, materials of 6 and 9 indices start at 300 and 306.
        assembly.draw_units[path].push_back(model.sub_meshes.size());
        model.sub_meshes.push_back(build_submesh_material(
            materials.list, material, saturating_u32(model.indices.size()), saturating_u32(indices.size()), false));
        // Mesh indices count from the mesh's own first vertex: with a base of 100, index 2 becomes
        // 102.
        for (auto& index : indices) index += static_cast<std::uint32_t>(base_vertex);
        append_or_take(model.indices, std::move(indices));
    }

    auto& facts = model.inspection;
    add_saturating(facts.vertices, mesh.point_count);
    add_saturating(facts.tri_faces, mesh.triangle_count);
    add_saturating(facts.quad_faces, mesh.quad_count);
    facts.faces = facts.tri_faces + facts.quad_faces;
    facts.uv_sets = std::max(facts.uv_sets, mesh.uv_set_count);
}

RuntimeModel complete_usd_model(UsdAssembly assembly, UsdMaterials materials, std::span<const UsdMeshEntry> entries) {
    auto& model = assembly.model;
    // Moved in first, because the texture checks and the counts below read the model's list.
    model.materials = std::move(materials.list);
    const auto any_has = [&](TextureSlot slot) {
        return std::ranges::any_of(model.materials,
                                   [&](const auto& material) { return material.textures[slot] != nullptr; });
    };

    auto& inspection = model.inspection;
    inspection.materials = std::move(materials.summaries);
    inspection.material_count = model.materials.size();
    inspection.material_vertex_colors.assign(std::max<std::size_t>(model.materials.size(), 1), false);
    inspection.has_base_color_texture = any_has(TextureSlot::BaseColor);
    inspection.has_normal_texture = any_has(TextureSlot::Normal);
    inspection.has_metallic_texture = any_has(TextureSlot::Metallic);
    inspection.has_roughness_texture = any_has(TextureSlot::Roughness);
    collect_texture_stats(inspection);

    inspection.node_count = saturating_u32(entries.size());
    inspection.hierarchy = build_usd_hierarchy(entries, assembly.draw_units);
    inspection.has_hierarchy =
        std::ranges::any_of(inspection.hierarchy, [](const auto& node) { return !node.children.empty(); });
    return std::move(model);
}

/// In the order of their paths, each mesh either continues the last branch of the tree or starts the next.
std::vector<HierarchyNode> build_usd_hierarchy(std::span<const UsdMeshEntry> entries, const UsdDrawUnits& draw_units) {
    std::vector<std::pair<std::vector<std::string_view>, const UsdMeshEntry*>> sorted;
    for (const auto& entry : entries) sorted.emplace_back(path_names(entry.path), &entry);
    // Compares name by name, so `/A/B` comes before `/A-x`, which plain text order would put
    // first. Meshes under one branch thus stay together, and only the last child needs checking.
    std::sort(sorted.begin(), sorted.end());

    HierarchyNode root;
    for (const auto& [names, entry] : sorted) {
        HierarchyNode* node = &root;
        // A mesh nested deeper than the limit hangs on the last node within it.
        for (const auto name : std::span(names).first(std::min(names.size(), max_hierarchy_depth))) {
            auto shown = utf8_lossy(name);
            if (node->children.empty() || node->children.back().name != shown) {
                node->children.push_back({std::move(shown)});
            }
            node = &node->children.back();
        }
        if (const auto units = draw_units.find(entry->path); units != draw_units.end()) {
            node->meshes.insert(node->meshes.end(), units->second.begin(), units->second.end());
        }
    }
    return std::move(root.children);
}

}  // namespace kestrune
