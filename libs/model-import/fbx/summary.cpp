/*
 * Condenses a finished scene into the figures and flags of an ImportSummary. Geometry counts come
 * from the FBX meshes, embedded media from the object index, and the rest from the scene.
 * summarize_fbx calls the helpers in turn, and some steps build on earlier ones: the texture roles
 * are counted from the summary after add_material has filled it, and the vertex color flag is
 * drawn from the list per material. The one step that can fail is the display tree, and its error
 * replaces the whole summary.
 */
#include "model-import/fbx/summary.hpp"

#include <algorithm>
#include <unordered_set>

#include "model-import/fbx/object_graph.hpp"

namespace kestrune::fbx {
namespace {

void count_geometry(ImportSummary& summary, const FbxMeshes& meshes) {
    // Summed in 64 bits and narrowed only at the end, so that a huge scene ends at the limit
    // instead of wrapping around.
    std::uint64_t vertices = 0, quads = 0, ngons = 0;
    for (const auto& geometry : meshes.geometries) {
        quads += geometry.quad_count;
        ngons += geometry.ngon_count;
        for (const auto& primitive : geometry.mesh.primitives) {
            // Counts corners, not distinct positions, for an indexed primitive: a quad cut into
            // two triangles with 6 indices adds 6 vertices and, below, 2 faces.
            vertices += primitive.indices ? primitive.indices->size() : primitive.positions.size();
        }
    }
    summary.vertices = saturating_u32(vertices);
    // These two count the triangles that the polygons were cut into.
    summary.faces = summary.tri_faces = saturating_u32(vertices / 3);
    summary.quad_faces = saturating_u32(quads);
    summary.ngon_faces = saturating_u32(ngons);
    summary.uv_sets = saturating_u32(meshes.uv_set_count);
    summary.has_tangents = meshes.some_have_tangents;
}

void add_material(ImportSummary& summary, const ImportedMaterial& material) {
    const auto& connected = material.texture_connected;
    // A texture counts if it was resolved or is merely marked as connected. The combined
    // metallic-roughness texture sets both of its flags.
    const auto& entry = summary.materials.emplace_back(MaterialSummary{
        .name = material.name,
        .has_base_color = material.base_color_texture || connected.base_color,
        .has_normal = material.normal_texture || connected.normal,
        .has_metallic = material.metallic_roughness_texture || connected.metallic,
        .has_roughness = material.metallic_roughness_texture || connected.roughness,
    });
    // Or-ed over the materials, so one with the texture is enough. Occlusion, emissive and
    // specular are kept only here, not per material.
    summary.has_base_color_texture |= entry.has_base_color;
    summary.has_normal_texture |= entry.has_normal;
    summary.has_metallic_texture |= entry.has_metallic;
    summary.has_roughness_texture |= entry.has_roughness;
    summary.has_occlusion_texture |= material.occlusion_texture || connected.occlusion;
    summary.has_emissive_texture |= material.emissive_texture || connected.emissive;
    summary.has_specular_texture |= material.specular_texture || connected.specular;
}

// One flag per material. A primitive's slot goes through the material list of the node that shows
// its mesh; only a mesh that no node gives materials to uses the slot as the material's index
// itself.
std::vector<bool> materials_with_vertex_colors(const ImportedScene& scene) {
    // At least one entry, so that slot 0, where primitives without a material fall, exists even in
    // a scene without materials.
    std::vector<bool> flags(std::max<std::size_t>(scene.materials.size(), 1));
    std::vector<bool> has_node_materials(scene.meshes.size());
    // Slots ascend, so the first beyond the list ends a mesh's turn.
    const auto mark = [&](std::size_t mesh, std::size_t slot_count, auto&& material_in_slot) {
        for (const auto& primitive : scene.meshes[mesh].primitives) {
            const auto slot = primitive.material.value_or(0);
            if (!primitive.uses_vertex_colors || slot >= slot_count) return;
            flags[material_in_slot(slot)] = true;
        }
    };
    for (const auto& node : scene.nodes) {
        if (node.materials.empty()) continue;
        for (const auto mesh : node.meshes) {
            has_node_materials[mesh] = true;
            // With node materials {4, 7}, slot 1 marks material 7. A mesh under several nodes is
            // marked once for each of their lists.
            mark(mesh, node.materials.size(), [&](std::size_t slot) { return node.materials[slot]; });
        }
    }
    for (std::size_t mesh = 0; mesh < scene.meshes.size(); ++mesh) {
        if (!has_node_materials[mesh]) mark(mesh, flags.size(), std::identity());
    }
    return flags;
}

// Counts distinct nodes: a translation and a rotation channel on one node make one target.
AnimationClipInfo summarize_clip(const ImportedAnimation& clip, std::size_t position) {
    std::unordered_set<std::size_t> targets;
    for (const auto& channel : clip.channels) targets.insert(channel.node);
    return {clip.name, position, clip.channel_count, saturating_u32(targets.size()), clip.duration};
}

bool has_embedded_media(const FbxDocumentIndex& index) {
    return std::ranges::any_of(index.objects, [](const auto& entry) {
        const auto& object = *entry.second;
        return (object.kind == "Texture" || object.kind == "Video") && !embedded_content(*object.record).empty();
    });
}

}  // namespace

Result<ImportSummary> summarize_fbx(const ImportedScene& scene, const FbxDocumentIndex& index,
                                    const FbxMeshes& meshes) {
    ImportSummary summary;
    summary.format = "FBX";
    count_geometry(summary, meshes);

    for (const auto& material : scene.materials) add_material(summary, material);
    summary.material_count = scene.materials.size();
    summary.texture_count = count_texture_roles(summary);
    summary.has_embedded_media = has_embedded_media(index);
    summary.material_vertex_colors = materials_with_vertex_colors(scene);
    summary.has_vertex_colors = std::ranges::count(summary.material_vertex_colors, true) > 0;

    summary.hierarchy = TRY(build_fbx_node_tree(scene, index));
    // True once some node isn't a root: 3 nodes with 3 roots are flat, 3 nodes with 1 root are
    // not.
    summary.has_hierarchy = scene.root_nodes.size() < scene.nodes.size();
    summary.node_count = saturating_u32(scene.nodes.size());
    summary.skin_count = saturating_u32(scene.skins.size());
    summary.animation_count = saturating_u32(scene.animations.size());
    // The size is read before the clip is added, so it equals the clip's index in
    // scene.animations.
    for (const auto& clip : scene.animations) summary.clips.push_back(summarize_clip(clip, summary.clips.size()));
    return summary;
}

}  // namespace kestrune::fbx
