/*
 * Turns skeletons, skin bindings and joint animations into flat arrays. The skeleton handle serves
 * the joints and the world transform, while skinning and animation take a prim path and pass
 * through query_skeleton, which clears the record and finds the prim. Skinning reduces the
 * influences of each point to a fixed number of slots, numbered by the skeleton's joints.
 * Animation evaluates the local transforms at each sample time and splits them into translation,
 * rotation and scale, in the same frame-by-frame order for all three arrays.
 */
#include "base/decompose.hpp"
#include "bridge/usd_support.hpp"
#include "usd/schema/skeleton.hpp"

using namespace kestrune;
using namespace kestrune::bridge;

namespace {

// The stride of both arrays in usd_skin_weights: the slots of point 7 start at 28.
constexpr std::size_t influences_to_a_point = 4;
constexpr float min_total_weight = 1e-7f;
constexpr float min_scale = 1e-7f;
constexpr double default_time_codes_per_second = 24.0;
/// Of joints times frames, which a small file can make as large as it likes.
constexpr std::uint64_t max_joint_samples = 1 << 25;

// Converts one joint. Bind and rest arrays may be shorter than the joint list: a missing bind
// becomes the identity, and a missing rest is derived from the binds, or is the bind itself when
// there is no usable parent.
void fill_joint(const usd::Skeleton& skeleton, std::size_t joint, std::int32_t parent, usd_joint_info& out) {
    const auto& binds = skeleton.bind_transforms;
    const auto path = skeleton.joints[joint];
    const auto bind = joint < binds.size() ? binds[joint] : usd::Matrix(1.0);

    auto rest = bind;
    if (joint < skeleton.rest_transforms.size()) {
        rest = skeleton.rest_transforms[joint];
    } else if (parent >= 0 && static_cast<std::size_t>(parent) < binds.size()) {
        // The joint's bind relative to its parent's. With a parent bound at height 1 and the joint
        // at height 3, both unrotated and unscaled, the rest is a translation by 2.
        rest = usd::inverse_of(binds[parent]) * bind;
    }
    // Joints are named by paths, so "Hips/Spine" gives "Spine". Without a slash rfind returns
    // npos, and adding 1 wraps it to 0, which keeps the whole name.
    out.name = make_usd_string(std::string(path.substr(path.rfind('/') + 1)));
    out.parent_index = parent;
    copy_matrix(usd::inverse_of(bind), out.inverse_bind);
    copy_matrix(rest, out.rest_local);
    copy_matrix(bind, out.bind_world);
}

struct Influence {
    std::int32_t joint;
    float weight;
};

/// Writes the heaviest of a point's influences into slots that are zero.
void keep_heaviest(std::vector<Influence>& influences, std::int32_t* joints, float* weights) {
    // Sorting only the front is enough, as the rest is dropped. The span views the vector's own
    // storage, so it shows the sorted entries afterwards.
    const auto kept = std::span(influences).first(std::min(influences.size(), influences_to_a_point));
    std::partial_sort(influences.begin(), influences.begin() + std::ssize(kept), influences.end(),
                      [](Influence a, Influence b) { return a.weight > b.weight; });
    float total = 0.0f;
    for (const auto influence : kept) total += influence.weight;
    // Written as a negated comparison so that NaN is caught too. The slots then stay zero, and the
    // division below never sees a tiny or infinite total.
    if (!(total > min_total_weight) || !std::isfinite(total)) return;

    // Scaling uses the kept weights alone. Of 4, 2, 1, 1 and 0.5 the last is dropped, the total is
    // 8, and the result is 0.5, 0.25, 0.125 and 0.125.
    const float scale = 1.0f / total;
    for (const auto influence : kept) {
        *joints++ = influence.joint;
        *weights++ = influence.weight * scale;
    }
}

/// One set of influences for the whole mesh binds it rigidly to its joints. Constant is the fallback interpolation, but
/// where it is not stated only a single set is taken for one.
bool is_rigid(const usd::SkinBinding& binding) {
    const auto& indices = binding.joint_indices;
    const auto sets = indices.values->size() / indices.element_size;
    // Four indices with an element size of 4 are one set and rigid even when unstated; eight are
    // two sets and rigid only if stated constant. Requiring a whole set keeps fill_influences from
    // reading past the end when there are fewer values than one set needs.
    return indices.interpolation ? indices.interpolation == "constant" && sets >= 1 : sets == 1;
}

/// `skeleton_joint_of` translates the mesh's own joint numbers; it is empty when the mesh has none.
void fill_influences(const usd::SkinBinding& binding, std::span<const std::int32_t> skeleton_joint_of,
                     usd_skin_weights& out) {
    const auto& joints = binding.joint_indices.values->ints;
    const auto& weights = binding.joint_weights.values->floats;
    const auto stride = binding.joint_indices.element_size;
    const bool rigid = is_rigid(binding);
    std::vector<Influence> influences;
    for (std::size_t point = 0; point < out.vertex_count; ++point) {
        influences.clear();
        const auto first = (rigid ? 0 : point) * stride;
        for (auto i = first; i < first + stride; ++i) {
            auto joint = joints[i];
            if (!skeleton_joint_of.empty()) {
                // The cast turns a negative number into a huge one, so a single comparison rejects
                // both ends of the range. A number that is out of range becomes no_joint.
                joint = static_cast<std::uint32_t>(joint) < skeleton_joint_of.size() ? skeleton_joint_of[joint]
                                                                                     : usd::no_joint;
            }
            // Drops joints without a counterpart in the skeleton, and weights that are zero,
            // negative or NaN. The sort in keep_heaviest needs the NaN gone, since it has no
            // consistent order. The remaining weights are rescaled to make up for what is dropped.
            if (joint >= 0 && weights[i] > 0.0f) influences.push_back({joint, weights[i]});
        }
        const auto slot = point * influences_to_a_point;
        keep_heaviest(influences, out.joint_indices + slot, out.joint_weights + slot);
    }
}

// Expects a cleared record. The geometry bind transform is written before the influences are
// checked, so it is filled in even when the mesh turns out to have no usable ones.
std::int32_t fill_skinning(const usd::Prim& mesh, const usd::Prim& skeleton, usd_skin_weights& out) {
    const auto skeleton_joints = usd::read_joints(skeleton);
    if (skeleton_joints.empty()) return USD_ERR_NO_DATA;

    const auto binding = usd::read_skin_binding(mesh).value_or(usd::SkinBinding());
    copy_matrix(binding.geom_bind_transform, out.geom_bind_transform);
    const auto& joints = binding.joint_indices.values;
    const auto& weights = binding.joint_weights.values;
    // Both arrays are indexed with the same position later, so a difference in length is treated
    // as no data.
    if (!joints || !weights || joints->size() == 0 || joints->size() != weights->size()) return USD_ERR_NO_DATA;

    const auto points = usd::mesh_points(mesh);
    const auto point_count = points ? points->size() : 0;
    // A rigid set serves any number of points; otherwise the count stops at the last whole set.
    // With 100 points, 320 indices and an element size of 4, 80 points are covered.
    const auto count =
        is_rigid(binding) ? point_count : std::min(point_count, joints->size() / binding.joint_indices.element_size);
    const auto slots = count * influences_to_a_point;
    if (!allocate(out.joint_indices, slots) || !allocate(out.joint_weights, slots)) {
        usd_free_skin_weights(&out);
        return USD_ERR_ALLOC_FAILED;
    }
    // Set only once both arrays exist, because it tells the caller how many points they hold.
    out.vertex_count = static_cast<std::uint32_t>(count);
    fill_influences(binding, usd::find_joints(skeleton_joints, binding.joints), out);
    return USD_OK;
}

// Divides by the stage's rate: time code 48 at 24 codes a second is 2 seconds. A rate that is
// zero, negative or NaN is replaced by the default.
float seconds_at(const usd::Stage& stage, double time_code) {
    const double rate = stage.metadata().time_codes_per_second;
    return static_cast<float>(time_code / (rate > 0.0 ? rate : default_time_codes_per_second));
}

void write_sample(const usd::Matrix& local_transform, std::size_t sample, usd_anim_samples& out) {
    // The matrix is split into parts, and the quaternion is reordered to x, y, z, w on writing.
    const auto [translation, rotation, scale] = decompose_trs(Mat4(local_transform));
    for (int i = 0; i < 3; ++i) {
        out.translations[3 * sample + i] = translation[i];
        // A scale close to zero is replaced by 1, whatever its sign; other negative scales are
        // kept.
        out.scales[3 * sample + i] = std::abs(scale[i]) < min_scale ? 1.0f : scale[i];
    }
    for (int i = 0; i < 4; ++i) out.rotations[4 * sample + i] = quat_to_xyzw(rotation)[i];
}

std::int32_t fill_samples(const usd::Stage& stage, const usd::SkeletonAnimation& animation, usd_anim_samples& out) {
    auto times = animation.sample_times();
    if (times.empty()) times.push_back(0.0);
    const std::uint64_t count = times.size() * animation.joint_count();
    // The limit is tested first, so an oversized animation fails before anything is allocated. If
    // a later allocation fails, the earlier ones are released together.
    if (count > max_joint_samples || !allocate(out.translations, 3 * count) || !allocate(out.rotations, 4 * count) ||
        !allocate(out.scales, 3 * count) || !allocate(out.times, times.size())) {
        usd_free_anim_samples(&out);
        return USD_ERR_ALLOC_FAILED;
    }
    out.frame_count = static_cast<std::uint32_t>(times.size());
    out.joint_count = static_cast<std::uint32_t>(animation.joint_count());

    // The sample number runs on across frames, so local_transforms must give exactly joint_count
    // matrices each time. With 2 joints, joint 1 of frame 2 is sample 5, and its translation
    // starts at 15.
    for (std::size_t frame = 0, sample = 0; frame < times.size(); ++frame) {
        out.times[frame] = seconds_at(stage, times[frame]);
        for (const auto& local : animation.local_transforms(times[frame])) write_sample(local, sample++, out);
    }
    return USD_OK;
}

/// Clears the record and runs `query` on the prim at `path`, which is not checked to be a skeleton.
template <class Record, class Query>
std::int32_t query_skeleton(usd_stage_handle stage, const char* path, Record* out, Query query) {
    if (!stage || !path || !out) return USD_ERR_INVALID_PRIM;
    *out = {};
    return guarded([&]() -> std::int32_t {
        const usd::Prim* skeleton = stage->get().prim_at(path);
        if (!skeleton) return USD_ERR_INVALID_PRIM;
        return query(*skeleton);
    });
}

}  // namespace

std::int32_t usd_skeleton_open(usd_stage_handle stage, const char* prim_path, usd_skeleton_handle* out_skeleton) {
    return open_prim(stage, prim_path, usd::is_skeleton, out_skeleton);
}

void usd_skeleton_close(usd_skeleton_handle skeleton) { delete skeleton; }

std::int32_t usd_skeleton_get_joints(usd_skeleton_handle skeleton, usd_joint_list* out) {
    if (!skeleton || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        const auto definition = usd::read_skeleton(skeleton->prim);
        const auto parents = usd::joint_parents(definition.joints);
        // A skeleton without joints is reported as no data instead of an empty list.
        if (parents.empty()) return USD_ERR_NO_DATA;
        if (!allocate_list(*out, parents.size())) return USD_ERR_ALLOC_FAILED;
        for (std::size_t i = 0; i < parents.size(); ++i) fill_joint(definition, i, parents[i], out->items[i]);
        return USD_OK;
    });
}

std::int32_t usd_skeleton_get_world_transform(usd_skeleton_handle skeleton, float out_matrix[16]) {
    if (!skeleton || !out_matrix) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        // The cache lives for this call only, so nothing is carried over from one query to the
        // next.
        copy_matrix(usd::TransformCache().local_to_world(skeleton->prim), out_matrix);
        return USD_OK;
    });
}

std::int32_t usd_mesh_get_skinning(usd_stage_handle stage, usd_mesh_handle mesh, const char* skeleton_path,
                                   usd_skin_weights* out) {
    // Tested here because the query below dereferences the mesh; query_skeleton checks the other
    // arguments. The record is not cleared on this path.
    if (!mesh) return USD_ERR_INVALID_PRIM;
    return query_skeleton(stage, skeleton_path, out,
                          [&](const usd::Prim& skeleton) { return fill_skinning(mesh->prim, skeleton, *out); });
}

std::int32_t usd_skeleton_get_anim_info(usd_stage_handle stage, const char* skeleton_path, usd_anim_info* out) {
    // Having no animation is not an error: the call succeeds and the cleared record, with
    // has_animation at 0, is the answer.
    return query_skeleton(stage, skeleton_path, out, [&](const usd::Prim& skeleton) {
        if (const auto animation = usd::SkeletonAnimation::find(stage->get(), skeleton)) {
            const auto metadata = stage->get().metadata();
            *out = {.has_animation = 1,
                    .start_seconds = seconds_at(stage->get(), metadata.start_time_code),
                    .end_seconds = seconds_at(stage->get(), metadata.end_time_code),
                    .animation_path = path_string(&animation->prim())};
        }
        return USD_OK;
    });
}

std::int32_t usd_skeleton_sample_animation(usd_stage_handle stage, const char* skeleton_path, usd_anim_samples* out) {
    // The return type is spelled out because the branches return an enum constant and an int32_t,
    // which do not deduce to one type.
    return query_skeleton(stage, skeleton_path, out, [&](const usd::Prim& skeleton) -> std::int32_t {
        const auto animation = usd::SkeletonAnimation::find(stage->get(), skeleton);
        if (!animation || animation->joint_count() == 0) return USD_ERR_NO_DATA;
        return fill_samples(stage->get(), *animation, *out);
    });
}
