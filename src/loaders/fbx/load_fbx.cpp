#include "loaders/fbx/load_fbx.hpp"

#include <algorithm>

#include "loaders/fbx/hierarchy.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/materials.hpp"
#include "loaders/static_mesh.hpp"

namespace kestrune {
namespace {

using namespace fbx;

Result<> check_primitive(const ImportedPrimitive& primitive, std::size_t skin_count, bool has_node) {
    const auto count = primitive.positions.size();
    if (!primitive.skin) {
        if (!has_node) return fail("FBX rigid mesh has no scene node");
        if (primitive.normals.size() != count) return fail("FBX rigid mesh normals do not match positions");
        return {};
    }
    if (*primitive.skin >= skin_count) return fail("FBX primitive references missing skin {}", *primitive.skin);
    if (primitive.joints.empty()) return fail("missing imported joint indices");
    if (primitive.weights.empty()) return fail("missing imported joint weights");
    if (primitive.normals.size() != count || primitive.joints.size() != count || primitive.weights.size() != count) {
        return fail("FBX core skin arrays do not match positions");
    }
    return {};
}

/// For each mesh the nodes that draw it, once each; one absent node where none does.
std::vector<std::vector<std::optional<std::size_t>>> nodes_by_mesh(const ImportedScene& scene) {
    std::vector<std::vector<std::optional<std::size_t>>> users(scene.meshes.size());
    for (std::size_t node = 0; node < scene.nodes.size(); ++node) {
        for (const auto mesh : scene.nodes[node].meshes) {
            if (users[mesh].empty() || users[mesh].back() != node) users[mesh].push_back(node);
        }
    }
    for (auto& nodes : users) {
        if (nodes.empty()) nodes.emplace_back();
    }
    return users;
}

/// Adds to the graph a skin of one joint for each node that draws a mesh without a skin.
Result<InstanceList> bind_primitives(const ImportedScene& scene, const NodeTree& tree, RuntimeSceneGraph& graph) {
    std::unordered_map<std::size_t, std::size_t> rigid_skins;
    const auto rigid_skin_of = [&](std::size_t node) {
        const auto [entry, is_new] = rigid_skins.try_emplace(node, graph.skins.size());
        if (is_new) graph.skins.push_back({{tree.forest.rank[node]}, {identity_matrix}});
        return entry->second;
    };

    InstanceList list;
    const auto users = nodes_by_mesh(scene);
    for (std::size_t mesh = 0; mesh < scene.meshes.size(); ++mesh) {
        for (const auto& primitive : scene.meshes[mesh].primitives) {
            for (const auto node : users[mesh]) {
                TRY(check_primitive(primitive, scene.skins.size(), node.has_value()));
                PrimitiveInstance instance{{node}, &primitive};
                if (node) instance.material = material_at_node(primitive, scene.nodes[*node], ImportFormat::Fbx);
                instance.skin = SkinRef{.skin = primitive.skin ? *primitive.skin : rigid_skin_of(*node)};
                if (!primitive.skin) instance.rigid_joint = 0;
                TRY(list.add(instance));
            }
        }
    }
    return list;
}

Result<> check_vertex_buffer(const InstanceList& list, const LoadOptions& options) {
    const auto count = list.vertex_count();
    return check_buffer_size("FBX skinned vertex buffer", count * sizeof(SkinnedVertex), options,
                             fmt::format(", {} vertices", count));
}

}  // namespace

bool needs_fbx_scene_graph(const ImportedScene& scene) {
    return !scene.skins.empty() || std::ranges::any_of(scene.animations, [](const ImportedAnimation& animation) {
        return !animation.channels.empty();
    });
}

Result<RuntimeModel> load_fbx_model(const ImportedScene& scene, ImportSummary summary, const LoadOptions& options) {
    const auto tree = TRY(build_fbx_parent_map(scene.nodes));
    auto graph = TRY(build_fbx_scene_graph(scene, tree));
    const auto instances = TRY(bind_primitives(scene, tree, graph));
    TRY(check_vertex_buffer(instances, options));
    auto mesh = TRY(merge_primitives<SkinnedVertex>(instances, default_vertex_color, options));
    if (mesh.parts.empty()) return fail("FBX core scene contains no supported skinned triangles");
    auto hierarchy = TRY(build_fbx_hierarchy(scene, tree, draw_units_by_node(mesh.parts)));

    auto [materials, infos] = upload_scene_materials(scene, ImportFormat::Fbx);
    auto model = assemble_model(std::move(mesh), std::move(materials));
    model.scene_graphs.push_back(std::move(graph));
    model.unit_scale = scene.unit_scale;
    model.inspection = build_model_inspection(std::move(summary), std::move(infos), std::move(hierarchy));
    finish_skinned_model(model, scene.source_axis, options);
    return model;
}

}  // namespace kestrune
