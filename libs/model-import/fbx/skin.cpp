/*
 * Reads the Skin deformers: which joints move a mesh, how strongly, and in what pose they were
 * bound. The sorted list from find_clusters sets the joint numbering: bind_geometry writes
 * positions in it into the vertices, and read_joint_transforms fills the skin's parallel arrays in
 * the same order, so the two must get the same list. The node forest built from the Models'
 * parents supplies the depths for that order and the ancestry for linking joints. Work that grows
 * with the file's arrays is charged to the budget, and a refusal ends the whole read.
 */
#include "model-import/fbx/skin.hpp"

#include <algorithm>
#include <glm/matrix.hpp>
#include <numeric>

#include "base/parallel.hpp"
#include "model-import/node_forest.hpp"

namespace kestrune::fbx {
namespace {

/// The part of a skin that one joint moves.
struct Cluster {
    const FbxObjectRecord* object;
    // Index into index.models, and with it the number of the joint's scene node.
    std::size_t node;
};

/// The four strongest joints of a control point, the strongest first; the earlier of two equal ones wins.
struct Influences {
    // Positions in the skin's cluster list, not scene nodes. Unused slots stay at joint 0 with
    // weight 0.
    UVec4 joints{0u};
    Vec4 weights{0.0f};
    int count = 0;

    // One step of an insertion sort. Adding 0.4 to {0.5, 0.3, 0.1} moves slot from 3 to 1 and
    // gives {0.5, 0.4, 0.3, 0.1}. With four held, a weight that beats none of them leaves slot at
    // 4 and is dropped.
    void add(std::uint32_t joint, float weight) {
        int slot = count;
        while (slot > 0 && weights[slot - 1] < weight) --slot;
        if (slot == 4) return;
        // Capped before the shift, so that in a full set the weakest entry is overwritten and no
        // index passes 3.
        count = std::min(count + 1, 4);
        for (int i = count - 1; i > slot; --i) {
            joints[i] = joints[i - 1];
            weights[i] = weights[i - 1];
        }
        joints[slot] = joint;
        weights[slot] = weight;
    }

    // Scales the weights to a sum of 1: {0.6, 0.2, 0, 0} becomes {0.75, 0.25, 0, 0}. A point that
    // no joint moves keeps its zeros, as dividing by their sum would give NaN.
    Vec4 normalized_weights() const {
        const float sum = weights.x + weights.y + weights.z + weights.w;
        return sum > std::numeric_limits<float>::epsilon() ? weights / sum : weights;
    }
};

std::vector<Cluster> find_clusters(ObjectId skin, const FbxDocumentIndex& index, const NodeForest& forest) {
    std::vector<Cluster> clusters;
    for (const auto* object : index.children_of(skin, {"Deformer", "Cluster"})) {
        const auto joints = indices_of(index.children_of(object->id, {"Model"}), index.model_index);
        // A cluster without a known Model has no joint to follow and gets no number; of several
        // Models the first counts.
        if (!joints.empty()) clusters.push_back({object, joints.front()});
    }
    // A parent is less deep than its children and so comes before them; the id makes the order
    // definite among equals.
    std::ranges::sort(clusters, {}, [&](const Cluster& c) { return std::pair(forest.depth[c.node], c.object->id); });
    return clusters;
}

Result<std::vector<Influences>> gather_influences(std::span<const Cluster> clusters, std::size_t control_point_count,
                                                  ExpansionBudget& budget) {
    // Charged before the allocation, so a refused amount is never reserved.
    TRY(budget.spend(control_point_count * sizeof(Influences)));
    std::vector<Influences> influences(control_point_count);
    for (std::uint32_t joint = 0; joint < clusters.size(); ++joint) {
        const auto points = child_i32_array(*clusters[joint].object->record, "Indexes");
        const auto weights = child_real_array(*clusters[joint].object->record, "Weights");
        // The joint keeps its number even if it moves nothing, since the skin's arrays still hold
        // an entry for it.
        if (!points || !weights) continue;
        TRY(budget.spend(points->size_bytes()));
        for (std::size_t i = 0; i < std::min(points->size(), weights->size()); ++i) {
            // Indices past the last control point are ignored. std::fmax turns a negative weight
            // into 0 and also a NaN, which would upset the comparisons in add().
            const auto point = as_position((*points)[i]);
            if (point < influences.size()) influences[point].add(joint, std::fmax((*weights)[i], 0.0f));
        }
    }
    return influences;
}

Result<> bind_geometry(FbxGeometry& geometry, std::size_t skin, std::span<const Cluster> clusters,
                       ExpansionBudget& budget) {
    const auto influences = TRY(gather_influences(clusters, geometry.control_point_count, budget));
    for (std::size_t k = 0; k < geometry.mesh.primitives.size(); ++k) {
        // Maps each vertex of the primitive to its control point; vertices split from one point
        // get the same joints and weights.
        const auto& control_points = geometry.control_point_maps[k];
        TRY(budget.spend(control_points.size() * (sizeof(UVec4) + sizeof(Vec4))));
        Bulk<UVec4> joints(control_points.size());
        Bulk<Vec4> weights(control_points.size());
        parallel_for(control_points.size(), [&](std::size_t vertex) {
            joints[vertex] = influences[control_points[vertex]].joints;
            weights[vertex] = influences[control_points[vertex]].normalized_weights();
        });
        auto& primitive = geometry.mesh.primitives[k];
        primitive.skin = skin;
        primitive.joints = std::move(joints);
        primitive.weights = std::move(weights);
    }
    return {};
}

/// In the forest's order a joint follows its ancestors, so those still open form a stack.
void link_parent_joints(std::vector<FbxJointTransform>& joints, const NodeForest& forest) {
    // Joint numbers in the order of the forest; the joints themselves must not move, as the
    // vertices refer to their positions.
    std::vector<std::size_t> in_order(joints.size());
    std::iota(in_order.begin(), in_order.end(), 0);
    std::ranges::stable_sort(in_order, {}, [&](std::size_t joint) { return forest.rank[joints[joint].node]; });

    std::vector<std::size_t> open;
    for (const auto joint : in_order) {
        while (!open.empty() && !forest.is_above(joints[open.back()].node, joints[joint].node)) open.pop_back();
        // The nearest ancestor that is a joint, even if other nodes lie between. With A above B
        // and C, B links to A, then B is popped and C links to A too.
        if (!open.empty()) joints[joint].parent_joint = open.back();
        open.push_back(joint);
    }
}

ImportedSkin read_joint_transforms(std::string name, std::span<const Cluster> clusters, const FbxDocumentIndex& index,
                                   const NodeForest& forest) {
    ImportedSkin skin{std::move(name)};
    auto& inverse_bind_matrices = skin.inverse_bind_matrices.emplace();
    for (const auto& [object, node] : clusters) {
        const auto link = child_matrix(*object->record, "TransformLink").value_or(identity_matrix);
        // The file's "Transform" already leads from the mesh into the joint.
        inverse_bind_matrices.push_back(child_matrix(*object->record, "Transform").value_or(glm::inverse(link)));
        skin.joints.push_back(node);
        auto& joint = skin.joint_transforms.emplace_back(
            FbxJointTransform{to_node_transform(index.models[node].transform), node});
        joint.transform_link = link;
    }

    link_parent_joints(skin.joint_transforms, forest);
    // Needs the links made above. For a topmost joint, link = parent * local, so the parent's bind
    // matrix is link * inverse(local).
    for (auto& joint : skin.joint_transforms) {
        if (joint.parent_joint) continue;
        joint.parent_bind_matrix =
            mat4_mul(joint.transform_link, invert_fbx_local_transform(index.models[joint.node].transform));
    }
    return skin;
}

/// Every copy of the skin's geometry.
std::vector<FbxGeometry*> find_geometries(ObjectId skin, const FbxDocumentIndex& index, FbxMeshes& meshes) {
    const auto geometries = index.parents_of(skin, {"Geometry"});
    return geometries.empty() ? std::vector<FbxGeometry*>() : meshes.copies_of(geometries.front()->id);
}

}  // namespace

Result<std::vector<ImportedSkin>> read_fbx_skin(const FbxDocumentIndex& index, FbxMeshes& meshes,
                                                ExpansionBudget& budget) {
    std::vector<std::optional<std::size_t>> parents;
    for (const auto& model : index.models) parents.push_back(model.parent);
    const auto forest = build_node_forest(parents);

    std::vector<ImportedSkin> skins;
    for (const auto* object : index.objects_of({"Deformer", "Skin"})) {
        const auto geometries = find_geometries(object->id, index, meshes);
        const auto clusters = find_clusters(object->id, index, forest);
        if (geometries.empty() || clusters.empty()) continue;
        // skins.size() is the index that this skin gets when it is pushed below, so binding has to
        // come first. Skipped skins use up no index.
        for (auto* geometry : geometries) TRY(bind_geometry(*geometry, skins.size(), clusters, budget));
        auto name = object->name.empty() ? fmt::format("Skin {}", skins.size()) : object->name;
        skins.push_back(read_joint_transforms(std::move(name), clusters, index, forest));
    }
    return skins;
}

}  // namespace kestrune::fbx
