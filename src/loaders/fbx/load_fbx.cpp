#include "loaders/fbx/load_fbx.hpp"

#include <algorithm>
#include <deque>
#include <glm/matrix.hpp>
#include <map>
#include <unordered_set>

#include "base/parallel.hpp"
#include "loaders/fbx/hierarchy.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/materials.hpp"
#include "loaders/static_mesh.hpp"
#include "utils/logger.hpp"
#include "utils/translate.hpp"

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

/// For each mesh the nodes that draw it, once each; one absent node where no node names it. A mesh that only hidden
/// nodes name is not drawn.
std::vector<std::vector<std::optional<std::size_t>>> nodes_by_mesh(const ImportedScene& scene) {
    std::vector<std::vector<std::optional<std::size_t>>> users(scene.meshes.size());
    std::vector<bool> is_named(scene.meshes.size());
    for (std::size_t node = 0; node < scene.nodes.size(); ++node) {
        for (const auto mesh : scene.nodes[node].meshes) {
            is_named[mesh] = true;
            if (scene.nodes[node].is_hidden) continue;
            if (users[mesh].empty() || users[mesh].back() != node) users[mesh].push_back(node);
        }
    }
    for (std::size_t mesh = 0; mesh < users.size(); ++mesh) {
        if (!is_named[mesh]) users[mesh].emplace_back();
    }
    return users;
}

/// Below this a vertex's weights move it nowhere.
constexpr float least_total_weight = 1e-6f;

/// Within a thousandth of the matrices' size, as the products of a file's rounded matrices are.
bool nearly_equal(const Mat4& a, const Mat4& b) {
    constexpr float tolerance = 1e-3f;
    float size = 1.0f, difference = 0.0f;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            size = std::max({size, std::abs(a[column][row]), std::abs(b[column][row])});
            difference = std::max(difference, std::abs(a[column][row] - b[column][row]));
        }
    }
    return difference <= tolerance * size;
}

/// Where the nodes put the skinned meshes: a skin to each node that draws one of its meshes, each placed by its node.
class SkinPlacer {
public:
    SkinPlacer(const ImportedScene& scene, const NodeTree& tree, RuntimeSceneGraph& graph)
        : scene_(scene), tree_(tree), graph_(graph) {}

    /// The skin of `skin` as `node` places it; `reference` is the node that the mesh was bound at.
    std::size_t skin_at(std::size_t skin, std::size_t node, std::size_t reference) {
        const auto [entry, is_new] = placed_.try_emplace({skin, node}, skin);
        if (!is_new) return entry->second;
        if (!placed_skins_.insert(skin).second) {
            entry->second = graph_.skins.size();
            graph_.skins.push_back({graph_.skins[skin].joints, graph_.skins[skin].inverse_bind_matrices});
        }
        if (graph_.skin_placements.size() <= entry->second) graph_.skin_placements.resize(entry->second + 1);
        graph_.skin_placements[entry->second] = placement(skin, node, reference);
        return entry->second;
    }

private:
    /// The node moves the mesh by where it stands now against where the reference node stood when the skin was bound,
    /// less the motion of the nearest node that also carries the joints.
    MeshPlacement placement(std::size_t skin, std::size_t node, std::size_t reference) const {
        const auto& forest = tree_.forest;
        const auto first_joint = scene_.skins[skin].joints.at(0);
        std::optional<std::size_t> shared = reference;
        while (shared && *shared != first_joint && !forest.is_above(*shared, first_joint)) {
            shared = tree_.parents[*shared];
        }
        const auto rest = [&](std::size_t source) { return graph_.nodes[forest.rank[source]].rest_world_matrix; };
        Mat4 from_bind = glm::inverse(bound_place(scene_.skins[skin], reference).value_or(rest(reference)));
        if (shared) from_bind = from_bind * rest(*shared);
        if (!is_finite(from_bind)) from_bind = identity_matrix;
        return {forest.rank[node], from_bind, shared ? std::optional(forest.rank[*shared]) : std::nullopt};
    }

    /// The reference node's place in the file's bind pose. Some writers' bind poses contradict what the clusters say
    /// of the mesh, and with those the mesh is taken to stand at rest where it was bound.
    std::optional<Mat4> bound_place(const ImportedSkin& skin, std::size_t reference) const {
        const auto& bind_matrix = scene_.nodes[reference].bind_matrix;
        if (!bind_matrix) return std::nullopt;
        for (std::size_t i = 0; i < skin.joints.size(); ++i) {
            const Mat4 clusters_say = skin.joint_transforms[i].transform_link * (*skin.inverse_bind_matrices)[i];
            if (!nearly_equal(clusters_say, *bind_matrix)) return std::nullopt;
        }
        return bind_matrix;
    }

    const ImportedScene& scene_;
    const NodeTree& tree_;
    RuntimeSceneGraph& graph_;
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> placed_;
    std::unordered_set<std::size_t> placed_skins_;
};

/// The primitive, or a copy whose vertices without weights follow the palette entry after the joints: their node.
const ImportedPrimitive* bind_unweighted_vertices(const ImportedPrimitive& primitive, std::uint32_t node_entry,
                                                  std::deque<ImportedPrimitive>& copies) {
    const auto& weights = primitive.weights;
    const auto is_unweighted = [&](std::size_t i) { return !(glm::dot(weights[i], Vec4(1.0f)) > least_total_weight); };
    std::size_t first = 0;
    while (first < weights.size() && !is_unweighted(first)) ++first;
    if (first == weights.size()) return &primitive;

    Bulk<UVec4> joints(weights.size());
    Bulk<Vec4> bound_weights(weights.size());
    parallel_for(weights.size(), [&](std::size_t i) {
        const bool follows_node = is_unweighted(i);
        joints[i] = follows_node ? UVec4(node_entry, 0, 0, 0) : primitive.joints[i];
        bound_weights[i] = follows_node ? Vec4(1, 0, 0, 0) : weights[i];
    });
    auto& copy = copies.emplace_back(primitive);
    copy.joints = std::move(joints);
    copy.weights = std::move(bound_weights);
    return &copy;
}

/// Adds to the graph a skin of one joint for each node that draws a mesh without a skin, and a placed skin for each
/// node that draws one with a skin. `copies` keeps the primitives whose vertices had to be bound anew.
Result<InstanceList> bind_primitives(const ImportedScene& scene, const NodeTree& tree, RuntimeSceneGraph& graph,
                                     std::deque<ImportedPrimitive>& copies) {
    std::unordered_map<std::size_t, std::size_t> rigid_skins;
    const auto rigid_skin_of = [&](std::size_t node) {
        const auto [entry, is_new] = rigid_skins.try_emplace(node, graph.skins.size());
        if (is_new) graph.skins.push_back({{tree.forest.rank[node]}, {identity_matrix}});
        return entry->second;
    };
    SkinPlacer placer(scene, tree, graph);
    std::unordered_map<const ImportedPrimitive*, const ImportedPrimitive*> rebound;

    InstanceList list;
    const auto users = nodes_by_mesh(scene);
    for (std::size_t mesh = 0; mesh < scene.meshes.size(); ++mesh) {
        for (const auto& primitive : scene.meshes[mesh].primitives) {
            for (const auto node : users[mesh]) {
                TRY(check_primitive(primitive, scene.skins.size(), node.has_value()));
                PrimitiveInstance instance{{node}, &primitive};
                if (node) instance.material = material_at_node(primitive, scene.nodes[*node], ImportFormat::Fbx);
                if (!primitive.skin) {
                    instance.skin = SkinRef{.skin = rigid_skin_of(*node)};
                    instance.rigid_joint = 0;
                } else if (node) {
                    const auto skin = *primitive.skin;
                    instance.skin = SkinRef{.skin = placer.skin_at(skin, *node, *users[mesh].front())};
                    const auto node_entry = static_cast<std::uint32_t>(scene.skins[skin].joints.size());
                    auto& bound = rebound.try_emplace(&primitive).first->second;
                    if (!bound) bound = bind_unweighted_vertices(primitive, node_entry, copies);
                    instance.primitive = bound;
                } else {
                    instance.skin = SkinRef{.skin = *primitive.skin};
                }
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

/// Whether some node names a mesh and every one that does is hidden.
bool hides_every_mesh(const ImportedScene& scene) {
    bool names_a_mesh = false;
    for (const auto& node : scene.nodes) {
        if (node.meshes.empty()) continue;
        if (!node.is_hidden) return false;
        names_a_mesh = true;
    }
    return names_a_mesh;
}

}  // namespace

void show_meshes_if_all_hidden(ImportedScene& scene) {
    if (!hides_every_mesh(scene)) return;
    for (auto& node : scene.nodes) node.is_hidden = false;
    log_warn("{}", tr("log.fbx_meshes_all_hidden"));
}

bool needs_fbx_scene_graph(const ImportedScene& scene) {
    return !scene.skins.empty() || std::ranges::any_of(scene.animations, [](const ImportedAnimation& animation) {
        return !animation.channels.empty();
    });
}

Result<RuntimeModel> load_fbx_model(const ImportedScene& scene, ImportSummary summary, const LoadOptions& options) {
    const auto tree = TRY(build_fbx_parent_map(scene.nodes));
    auto graph = TRY(build_fbx_scene_graph(scene, tree));
    std::deque<ImportedPrimitive> rebound_primitives;
    const auto instances = TRY(bind_primitives(scene, tree, graph, rebound_primitives));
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
