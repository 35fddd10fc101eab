#include "loaders/usd/skinned.hpp"

#include "base/decompose.hpp"
#include "base/parallel.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/usd/assembly.hpp"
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
        const auto parent = static_cast<std::uint32_t>(joint.parent_index);
        nodes.push_back({.name = utf8_lossy(copy_usd_string(joint.name)),
                         .parent = parent < nodes.size() ? std::optional<std::size_t>(parent) : std::nullopt,
                         .is_joint = true,
                         .translation = rest.translation,
                         .rotation = rest.rotation,
                         .scale = rest.scale});
    }
    return nodes;
}

/// One clip that starts at 0, or none when there are no samples.
std::vector<AnimationClip> build_usd_clips(const UsdAnimSamples& samples, const UsdAnimInfo& info) {
    if (samples.frame_count == 0 || samples.joint_count == 0) return {};
    std::vector<float> key_times(samples.times, samples.times + samples.frame_count);
    for (auto& time : key_times) time -= samples.times[0];

    const auto channel = [&](ChannelKind kind, std::size_t joint, const float* values, std::size_t width) {
        AnimationChannel result{kind, joint, key_times, std::vector(key_times.size(), Vec4(0.0f))};
        for (std::size_t frame = 0; frame < key_times.size(); ++frame) {
            std::copy_n(values + (frame * samples.joint_count + joint) * width, width, &result.values[frame].x);
        }
        return result;
    };
    std::vector<AnimationClip> clips(1);
    auto& clip = clips.front();
    clip.name = info.animation_path ? utf8_lossy(after_last_separator(info.animation_path)) : "UsdSkelAnim";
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
    if (!info.has_animation) return std::vector<AnimationClip>();
    const auto samples = TRY(sample_usd_animation(stage, skeleton_path));
    return build_usd_clips(samples, info);
}

Result<RuntimeSceneGraph> read_scene_graph(usd_stage_handle stage, usd_skeleton_handle skeleton,
                                           const std::string& path) {
    BridgeRecord<usd_joint_list, usd_free_joint_list> joints;
    TRY(usd_status_to_result(usd_skeleton_get_joints(skeleton, &joints)));
    if (joints.count == 0) return fail("USD skeleton has no joints");
    if (joints.count > max_skin_joints) {
        log_warn("USD model has {} joints (max {}); extra joints will be clamped", joints.count, max_skin_joints);
    }
    auto clips = TRY(read_clips(stage, path));
    RuntimeSkin skin;
    auto nodes = usd_nodes_from_joints({joints.items, joints.count}, skin);
    return build_runtime_scene_graph(std::move(nodes), {std::move(skin)}, std::move(clips));
}

/// Exporters put the turn between their axes and the stage's above the skeleton. One that flattens it is left out.
Result<Mat4> read_placement(usd_skeleton_handle skeleton) {
    float values[16];
    TRY(usd_status_to_result(usd_skeleton_get_world_transform(skeleton, values)));
    const Mat4 placement = copy_usd_matrix(values);
    return std::isnormal(glm::determinant(placement)) ? placement : identity_matrix;
}

void append_vertices(Bulk<SkinnedVertex>& vertices, const UsdMeshData& mesh, const usd_skin_weights& skin) {
    const auto base = vertices.size();
    vertices.resize(base + mesh.vertices.size());
    parallel_for(mesh.vertices.size(), [&](std::size_t i) {
        const auto& plain = mesh.vertices[i];
        const auto* joints = skin.joint_indices + std::size_t{4} * mesh.point_indices[i];
        const auto* weights = skin.joint_weights + std::size_t{4} * mesh.point_indices[i];
        vertices[base + i] = {plain.position,
                              plain.normal,
                              plain.color,
                              plain.uv,
                              plain.tangent,
                              UVec4(joints[0], joints[1], joints[2], joints[3]),
                              Vec4(weights[0], weights[1], weights[2], weights[3])};
    });
}

/// A mesh that the skeleton can't move is skipped with a warning.
Result<> add_skinned_mesh(UsdPass& pass, const UsdMeshEntry& entry, const std::string& skeleton_path,
                          UsdAssembly& assembly) {
    const auto mesh = open_usd_mesh(pass.stage, entry);
    if (!mesh) return {};
    const auto skin = read_usd_skinning(pass.stage, mesh.get(), skeleton_path);
    if (!skin) {
        log_warn("USD: mesh '{}' has no skinning data ({}), skipping", entry.name, skin.error().message);
        return {};
    }
    auto data = TRY(load_usd_mesh(pass, mesh.get(), entry.name, copy_usd_matrix(skin->geom_bind_transform)));
    if (!data) return {};
    if (skin->vertex_count != data->point_count) {
        log_warn("USD: mesh '{}' vertex count ({}) != skinning vertex count ({})", entry.name, data->point_count,
                 skin->vertex_count);
        return {};
    }
    auto& vertices = std::get<Bulk<SkinnedVertex>>(assembly.model.vertices);
    add_usd_triangles(assembly, pass.materials, entry.path, *data, vertices.size());
    append_vertices(vertices, *data, *skin);
    return {};
}

}  // namespace

Result<RuntimeModel> load_usd_skinned(usd_stage_handle stage, const UsdSkeletonEntry& skeleton,
                                      std::span<const UsdMeshEntry> meshes, const Mat4& stage_to_world,
                                      const LoadOptions& options) {
    log_info("USD: using skeleton '{}'  ({})", skeleton.name, utf8_lossy(skeleton.path));
    usd_skeleton_handle handle = nullptr;
    TRY(usd_status_to_result(usd_skeleton_open(stage, skeleton.path.c_str(), &handle)));
    const UsdSkeleton owner(handle);
    auto graph = TRY(read_scene_graph(stage, handle, skeleton.path));
    const auto placement = TRY(read_placement(handle));
    if (meshes.empty()) return fail("USD: no mesh data found for skinned model");

    UsdPass pass{stage, options, sizeof(SkinnedVertex)};
    UsdAssembly assembly{{.vertices = Bulk<SkinnedVertex>()}};
    for (const auto& entry : meshes) TRY(add_skinned_mesh(pass, entry, skeleton.path, assembly));
    if (assembly.model.indices.empty()) return fail("No renderable skinned mesh data found in USD file");

    auto model = complete_usd_model(std::move(assembly), std::move(pass.materials), meshes);
    if (is_mirroring(placement)) {
        for (std::size_t i = 0; i < model.indices.size(); i += 3) std::swap(model.indices[i + 1], model.indices[i + 2]);
    }
    for (auto& sub_mesh : model.sub_meshes) sub_mesh.skin = SkinRef{};
    model.inspection.clips = summarize_clips(graph.clips);
    model.inspection.animation_count = saturating_u32(graph.clips.size());
    model.inspection.skin_count = 1;
    log_info("USD skinned: {} joints, {} vertices, {} indices, {} animation(s)", graph.nodes.size(),
             model.vertex_count(), model.indices.size(), graph.clips.size());
    model.scene_graphs.push_back(std::move(graph));
    finish_skinned_model(model, mat4_mul(stage_to_world, placement), options);
    return model;
}

}  // namespace kestrune
