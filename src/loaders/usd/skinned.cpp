/*
 * Builds one model of skinned vertices from the meshes of a stage, with a scene graph for each
 * skeleton that could be read. load_usd_skinned has add_meshes offer each mesh to
 * add_skinned_mesh, which binds it to its skeleton or answers false; in that case the mesh is
 * loaded again where it stands, with no skin. Both ways end in add_mesh, which appends to the
 * shared UsdAssembly. UsdRigs numbers the skeletons as the meshes name them, and the sub-meshes
 * store those numbers, so the graphs must enter the finished model in the same order.
 */
#include "loaders/usd/skinned.hpp"

#include <algorithm>

#include "base/decompose.hpp"
#include "base/parallel.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/usd/assembly.hpp"
#include "scene/playback.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

using UsdSkinData = BridgeRecord<usd_skin_weights, usd_free_skin_weights>;
using UsdAnimInfo = BridgeRecord<usd_anim_info, usd_free_anim_info>;
using UsdAnimSamples = BridgeRecord<usd_anim_samples, usd_free_anim_samples>;

Result<UsdSkinData> read_usd_skinning(usd_stage_handle stage, usd_mesh_handle mesh, const std::string& skeleton_path) {
    UsdSkinData skin;
    TRY(usd_status_to_result(usd_mesh_get_skinning(stage, mesh, skeleton_path.c_str(), &skin)));
    return skin;
}

Result<UsdAnimInfo> read_usd_anim_info(usd_stage_handle stage, const std::string& skeleton_path) {
    UsdAnimInfo info;
    TRY(usd_status_to_result(usd_skeleton_get_anim_info(stage, skeleton_path.c_str(), &info)));
    return info;
}

Result<UsdAnimSamples> sample_usd_animation(usd_stage_handle stage, const std::string& skeleton_path) {
    UsdAnimSamples samples;
    TRY(usd_status_to_result(usd_skeleton_sample_animation(stage, skeleton_path.c_str(), &samples)));
    return samples;
}

/// Node i is joint i.
std::vector<SceneNode> usd_nodes_from_joints(std::span<const usd_joint_info> joints, RuntimeSkin& skin) {
    std::vector<SceneNode> nodes;
    for (const auto& joint : joints) {
        skin.joints.push_back(nodes.size());
        skin.inverse_bind_matrices.push_back(copy_usd_matrix(joint.inverse_bind));

        const auto rest = decompose_trs(copy_usd_matrix(joint.rest_local));
        // A parent of -1 turns into 4294967295 here and fails the test below, which makes the
        // joint a root. So does a parent that does not come before its child, since `nodes` holds
        // only the earlier joints at this point.
        const auto parent = static_cast<std::uint32_t>(joint.parent_index);
        nodes.push_back({.name = utf8_lossy(copy_usd_string(joint.name)),
                         .parent = parent < nodes.size() ? std::optional<std::size_t>(parent) : std::nullopt,
                         .is_joint = true,
                         .pose = {.translation = rest.translation, .rotation = rest.rotation, .scale = rest.scale}});
    }
    return nodes;
}

/// One clip that starts at 0, or none when there are no samples.
std::vector<AnimationClip> build_usd_clips(const UsdAnimSamples& samples, const UsdAnimInfo& info) {
    if (samples.frame_count == 0 || samples.joint_count == 0) return {};
    std::vector<float> key_times(samples.times, samples.times + samples.frame_count);
    // Sample times of 2.0, 2.5 and 3.0 become 0, 0.5 and 1.0, which gives a duration of 1.0 below.
    for (auto& time : key_times) time -= samples.times[0];

    // The values lie frame after frame, and joint after joint within a frame. With 3 joints of
    // width 3, joint 1 of frame 2 starts at (2 * 3 + 1) * 3 = 21. A key of width 3 leaves the
    // fourth component at 0.
    const auto channel = [&](ChannelKind kind, std::size_t joint, const float* values, std::size_t width) {
        std::vector<Vec4> keys(key_times.size(), Vec4(0.0f));
        for (std::size_t frame = 0; frame < key_times.size(); ++frame) {
            std::copy_n(values + (frame * samples.joint_count + joint) * width, width, &keys[frame].x);
        }
        return *key_channel(kind, joint, key_times, keys);
    };
    std::vector<AnimationClip> clips(1);
    auto& clip = clips.front();
    clip.name = info.animation_path ? utf8_lossy(after_last_separator(info.animation_path)) : "UsdSkelAnim";
    // A last time that is infinite or not a number would spoil the duration, so the clip then gets
    // a length of 0.
    clip.duration = std::isfinite(key_times.back()) ? key_times.back() : 0.0f;
    for (std::size_t joint = 0; joint < samples.joint_count; ++joint) {
        clip.channels.push_back(channel(ChannelKind::Translation, joint, samples.translations, 3));
        clip.channels.push_back(channel(ChannelKind::Rotation, joint, samples.rotations, 4));
        clip.channels.push_back(channel(ChannelKind::Scale, joint, samples.scales, 3));
    }
    return clips;
}

Result<std::vector<AnimationClip>> read_clips(usd_stage_handle stage, const std::string& skeleton_path) {
    const auto info = TRY(read_usd_anim_info(stage, skeleton_path));
    // A skeleton without animation is no failure: it gets an empty list of clips and keeps its
    // rest pose.
    if (!info.has_animation) return std::vector<AnimationClip>();
    const auto samples = TRY(sample_usd_animation(stage, skeleton_path));
    return build_usd_clips(samples, info);
}

/// The root joints stand where the skeleton does, so that its meshes need no transform of their own.
Result<RuntimeSceneGraph> read_scene_graph(usd_stage_handle stage, usd_skeleton_handle skeleton,
                                           const std::string& path, const Mat4& placement) {
    BridgeRecord<usd_joint_list, usd_free_joint_list> joints;
    TRY(usd_status_to_result(usd_skeleton_get_joints(skeleton, &joints)));
    if (joints.count == 0) return fail("USD skeleton has no joints");
    if (joints.count > max_skin_joints) {
        log_warn("USD model has {} joints (max {}); extra joints will be clamped", joints.count, max_skin_joints);
    }
    auto clips = TRY(read_clips(stage, path));
    RuntimeSkin skin;
    auto nodes = usd_nodes_from_joints({joints.items, joints.count}, skin);
    // Joints whose parent index was rejected in usd_nodes_from_joints count as roots too and get
    // the placement.
    for (auto& node : nodes) {
        if (!node.parent) node.root_parent_matrix = placement;
    }
    auto graph = build_runtime_scene_graph(std::move(nodes), {std::move(skin)}, std::move(clips));
    // An animation whose values do not change in time holds the skeleton in that pose at every time.
    rest_in_still_clip(graph, 0);
    return graph;
}

/// Exporters put the turn between their axes and the stage's above the skeleton. One that flattens it is left out.
Result<Mat4> read_placement(usd_skeleton_handle skeleton) {
    float values[16];
    TRY(usd_status_to_result(usd_skeleton_get_world_transform(skeleton, values)));
    const Mat4 placement = copy_usd_matrix(values);
    // The test turns down a determinant of 0, but also one that is infinite, subnormal or not a
    // number. A scale of 0.01 on each axis gives about 1e-6, which is still normal and is kept.
    return std::isnormal(glm::determinant(placement)) ? placement : identity_matrix;
}

struct UsdRig {
    RuntimeSceneGraph graph;
    // Taken from the placement that the root joints really got, so it is false where
    // read_placement fell back to the identity.
    bool is_mirrored;
};

Result<UsdRig> read_rig(usd_stage_handle stage, const std::string& path) {
    log_debug("USD: using skeleton '{}'  ({})", utf8_lossy(after_last_separator(path)), utf8_lossy(path));
    usd_skeleton_handle handle = nullptr;
    TRY(usd_status_to_result(usd_skeleton_open(stage, path.c_str(), &handle)));
    // Takes the handle before the next TRY, which may leave the function early.
    const UsdSkeleton owner(handle);
    const auto placement = TRY(read_placement(handle));
    auto graph = TRY(read_scene_graph(stage, handle, path, placement));
    return UsdRig{std::move(graph), is_mirroring(placement)};
}

/// The skeletons that the meshes name, each read once. One that can't be read moves nothing.
class UsdRigs {
public:
    explicit UsdRigs(usd_stage_handle stage) : stage_(stage) {}

    /// The graph of the skeleton at `path`.
    std::optional<std::size_t> find(const std::string& path) {
        // A new path starts as nullopt and stays so when the read fails. Later meshes that name
        // the same skeleton then get nullopt at once, without a second read or warning.
        const auto [known, is_new] = graph_by_path_.try_emplace(path);
        if (!is_new) return known->second;
        auto rig = read_rig(stage_, path);
        if (!rig) {
            log_warn("USD: skeleton '{}' can't move its meshes ({})", utf8_lossy(path), rig.error().message);
            return std::nullopt;
        }
        // The size before the push is the position that the new rig takes.
        known->second = rigs_.size();
        rigs_.push_back(*std::move(rig));
        return known->second;
    }

    // The reference holds only until a later find() adds a rig, which may move the others.
    const UsdRig& operator[](std::size_t graph) const { return rigs_[graph]; }
    // Empties the list while the paths keep their numbers, so neither find() nor the index
    // operator may be used afterwards.
    std::vector<UsdRig> take() { return std::move(rigs_); }

private:
    usd_stage_handle stage_;
    std::vector<UsdRig> rigs_;
    std::unordered_map<std::string, std::optional<std::size_t>> graph_by_path_;
};

void append_vertices(Bulk<SkinnedVertex>& vertices, const UsdMeshData& mesh, const usd_skin_weights* skin) {
    const auto base = vertices.size();
    // The list is grown once, up front, so that the threads only write to elements of their own
    // and nothing moves under them.
    vertices.resize(base + mesh.vertices.size());
    parallel_for(mesh.vertices.size(), [&](std::size_t i) {
        const auto& plain = mesh.vertices[i];
        UVec4 joints(0);
        Vec4 weights(0.0f);
        if (skin) {
            // Weights belong to points, not to vertices, and each point has four in a row. A
            // vertex made from point 7 reads slots 28 to 31. The caller must have checked that the
            // skin covers every point of the mesh.
            const auto slot = std::size_t{4} * mesh.point_indices[i];
            joints = {skin->joint_indices[slot], skin->joint_indices[slot + 1], skin->joint_indices[slot + 2],
                      skin->joint_indices[slot + 3]};
            weights = {skin->joint_weights[slot], skin->joint_weights[slot + 1], skin->joint_weights[slot + 2],
                       skin->joint_weights[slot + 3]};
        }
        vertices[base + i] = {plain.position, plain.normal,    Vec4(default_vertex_color, 1.0f),
                              plain.uv,       default_tangent, Vec2(0.0f),
                              joints,         weights};
    });
}

/// Adds the triangles of a mesh whose vertices follow `skin`, or else stand still.
void add_mesh(UsdAssembly& assembly, const UsdMaterials& materials, const UsdMeshEntry& entry, UsdMeshData& data,
              const usd_skin_weights* skin, std::optional<SkinRef> skin_ref) {
    auto& vertices = std::get<Bulk<SkinnedVertex>>(assembly.model.vertices);
    const auto first_unit = assembly.model.sub_meshes.size();
    // The vertex count is read before append_vertices raises it, so it is the position where this
    // mesh's first vertex will land. Swapping the two calls would pass the end of the mesh
    // instead.
    add_usd_triangles(assembly, materials, entry.path, data, vertices.size());
    append_vertices(vertices, data, skin);
    // One mesh may add several sub-meshes, and every one of them needs the skin.
    for (auto unit = first_unit; unit < assembly.model.sub_meshes.size(); ++unit) {
        assembly.model.sub_meshes[unit].skin = skin_ref;
    }
}

/// False when the mesh's skeleton does not move it, and nothing is added. A mesh that can't be converted is left out.
Result<bool> add_skinned_mesh(UsdPass& pass, UsdRigs& rigs, const UsdMeshEntry& entry, usd_mesh_handle mesh,
                              UsdAssembly& assembly) {
    if (entry.skeleton_path.empty()) return false;
    const auto graph = rigs.find(entry.skeleton_path);
    if (!graph) return false;
    const auto skin = read_usd_skinning(pass.stage, mesh, entry.skeleton_path);
    if (!skin) {
        log_warn("USD: mesh '{}' has no skinning data ({}), drawing it unskinned", entry.name, skin.error().message);
        return false;
    }
    // The bind transform takes the place of the entry's world transform, because the skeleton's
    // own placement already sits in the root joints of its graph.
    auto data = TRY(load_usd_mesh(pass, mesh, entry.name, copy_usd_matrix(skin->geom_bind_transform)));
    // load_usd_mesh has already warned. Answering true keeps add_meshes from trying the same mesh
    // again without a skin.
    if (!data) return true;
    // append_vertices looks up weights by point. With 100 points but weights for 90, point 95
    // would read from slot 380 of 360. Nothing has been added to the assembly yet, so the mesh can
    // still be loaded afresh with its world transform.
    if (skin->vertex_count != data->point_count) {
        log_warn("USD: mesh '{}' vertex count ({}) != skinning vertex count ({}), drawing it unskinned", entry.name,
                 data->point_count, skin->vertex_count);
        return false;
    }
    const auto first_index = assembly.model.indices.size();
    // The graph's number comes from UsdRigs, and the 0 is the single skin that read_scene_graph
    // puts in each graph.
    add_mesh(assembly, pass.materials, entry, *data, &*skin, SkinRef{*graph, 0});
    // load_usd_mesh winds the triangles without knowing of the skeleton's placement, and a
    // mirroring one turns them inside out once the joints apply it. Swapping two corners, as in
    // (5, 6, 7) to (5, 7, 6), makes up for that. Starting at `first_index` leaves earlier meshes
    // alone.
    if (rigs[*graph].is_mirrored) {
        auto& indices = assembly.model.indices;
        for (auto i = first_index; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    }
    return true;
}

Result<> add_meshes(UsdPass& pass, UsdRigs& rigs, std::span<const UsdMeshEntry> meshes, UsdAssembly& assembly) {
    for (const auto& entry : meshes) {
        const auto mesh = open_usd_mesh(pass.stage, entry);
        // True means that the mesh is dealt with, whether drawn or left out; only false leads on
        // to the unskinned load. An error ends the whole load.
        if (!mesh || TRY(add_skinned_mesh(pass, rigs, entry, mesh.get(), assembly))) continue;
        if (auto data = TRY(load_usd_mesh(pass, mesh.get(), entry.name, entry.world_transform))) {
            add_mesh(assembly, pass.materials, entry, *data, nullptr, std::nullopt);
        }
    }
    return {};
}

}  // namespace

Result<RuntimeModel> load_usd_skinned(usd_stage_handle stage, std::span<const UsdMeshEntry> meshes,
                                      const Mat4& stage_to_world, const LoadOptions& options) {
    if (meshes.empty()) return fail("USD: no mesh data found for skinned model");
    // `shares_vertices` stays false, so each corner keeps a vertex of its own.
    UsdPass pass{stage, options, sizeof(SkinnedVertex)};
    UsdRigs rigs(stage);
    UsdAssembly assembly{{.vertices = Bulk<SkinnedVertex>()}};
    TRY(add_meshes(pass, rigs, meshes, assembly));
    const auto& units = assembly.model.sub_meshes;
    // Meshes that stand still do not count, nor do skinned sub-meshes that are empty.
    if (std::ranges::none_of(units, [](const SubMesh& unit) { return unit.skin && unit.count > 0; })) {
        return fail("No renderable skinned mesh data found in USD file");
    }

    // The assembly is moved away here, so `units` must not be used from this point on.
    auto model = complete_usd_model(std::move(assembly), std::move(pass.materials), meshes);
    std::size_t joint_count = 0;
    // Every rig is passed on in the order of its number, even one whose meshes all ended up
    // unskinned. Leaving one out would shift the graphs that the sub-meshes refer to.
    for (auto& rig : rigs.take()) {
        joint_count += rig.graph.nodes.size();
        // The clips are summarized before their graph is moved into the model.
        const auto clips = summarize_clips(rig.graph.clips);
        model.inspection.clips.insert(model.inspection.clips.end(), clips.begin(), clips.end());
        model.scene_graphs.push_back(std::move(rig.graph));
    }
    model.inspection.animation_count = saturating_u32(model.inspection.clips.size());
    model.inspection.skin_count = saturating_u32(model.scene_graphs.size());
    log_debug("USD skinned: {} joints, {} vertices, {} indices, {} animation(s)", joint_count, model.vertex_count(),
              model.indices.size(), model.inspection.clips.size());
    finish_skinned_model(model, stage_to_world, options);
    return model;
}

}  // namespace kestrune
