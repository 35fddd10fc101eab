/*
 * Reads skeletons, the bindings that tie meshes to them and the animation that moves their joints.
 * Bindings hold for everything below the prim that has them, so lookups climb through `parent` or
 * go through the cache in `SkeletonBindings`. Joints are matched between lists by the text of
 * their paths: `find_joints` serves both to find parents and to map an animation's joints onto the
 * skeleton's. `SkeletonAnimation::find` does the checks first; the constructor then fixes the
 * joint mapping and the rest pose, which `local_transforms` reuses for each time.
 */
#include "usd/schema/skeleton.hpp"

#include <glm/gtc/quaternion.hpp>

#include "usd/property.hpp"

namespace kestrune::usd {
namespace {

constexpr std::string_view binding_schema = "SkelBindingAPI";
constexpr std::string_view animation_source = "skel:animationSource";
constexpr std::string_view skeleton_binding = "skel:skeleton";

// Gives an empty list when there is no value of this type; the loop's condition tests for that
// before it asks for the size.
std::vector<Matrix> read_matrices(const Prim& prim, std::string_view name) {
    std::vector<Matrix> matrices;
    const auto value = default_value(prim, name, types::matrix4d.array());
    for (std::size_t i = 0; value && i < value->size(); ++i) matrices.push_back(matrix_at(*value, i));
    return matrices;
}

// The walk starts at the prim itself, so a SkelRoot counts as below one.
bool is_below_skeleton_root(const Prim& prim) {
    const Prim* above = &prim;
    while (above && above->type_name != "SkelRoot") above = above->parent;
    return above != nullptr;
}

// Holds when one pass in list order meets each parent before its children. The list "Hips/Spine",
// "Hips" fails, as the parent of joint 0 stands at 1. `no_joint` is -1 and passes at any place.
bool parents_come_first(const Skeleton& skeleton) {
    const auto parents = joint_parents(skeleton.joints);
    for (std::size_t joint = 0; joint < parents.size(); ++joint) {
        if (parents[joint] >= static_cast<std::int64_t>(joint)) return false;
    }
    return true;
}

/// The first target of the prim's own binding relationship of that name, even if that is no prim.
std::optional<Path> own_binding(Stage& stage, const Prim& prim, std::string_view name) {
    const auto has_targets = [](const PropertySpec& spec) { return spec.is_relationship && !spec.targets.empty(); };
    // The prim needs both a relationship with targets and the applied schema. If either is
    // lacking, the answer is nullopt and the callers keep to what is inherited.
    if (!strongest_opinion(prim, name, has_targets) || !has_api_schema(prim, binding_schema)) return std::nullopt;
    const auto paths = forwarded_targets(stage, prim, name);
    // An empty path is not the same answer as nullopt: it says that there is a binding here which
    // leads nowhere, and so it hides the bindings further up.
    return paths.empty() ? Path() : paths[0];
}

/// The same on the prim or the nearest prim above it that has one.
std::optional<Path> inherited_binding(Stage& stage, const Prim& prim, std::string_view name) {
    for (const Prim* owner = &prim; owner; owner = owner->parent) {
        if (auto path = own_binding(stage, *owner, name)) return path;
    }
    return std::nullopt;
}

/// The nearest source that is authored decides, even if it names nothing.
const Prim* find_animation_source(Stage& stage, const Prim& skeleton) {
    const auto path = inherited_binding(stage, skeleton, animation_source);
    const Prim* source = path ? stage.prim_at(*path) : nullptr;
    // What the path leads to is checked only after the search has ended. A source that is inactive
    // or of another type therefore gives null, and no binding further up is tried.
    return source && source->type_name == "SkelAnimation" && source->is_active ? source : nullptr;
}

Matrix joint_transform(const float* translation, const float* rotation, const float* scale) {
    // The rotation is stored as x, y, z, w, while glm's constructor takes w first.
    Matrix transform = glm::mat4_cast(glm::dquat(rotation[3], rotation[0], rotation[1], rotation[2]));
    for (int axis = 0; axis < 3; ++axis) {
        // Scaling whole columns of the rotation makes the scale act before it. The translation
        // goes into the fourth column and acts last.
        transform[axis] *= scale[axis];
        transform[3][axis] = translation[axis];
    }
    return transform;
}

}  // namespace

Skeleton read_skeleton(const Prim& prim) {
    return {read_joints(prim), read_matrices(prim, "bindTransforms"), read_matrices(prim, "restTransforms")};
}

std::vector<std::string_view> read_joints(const Prim& prim) { return default_tokens(prim, "joints"); }

std::vector<std::int32_t> find_joints(std::span<const std::string_view> joints,
                                      std::span<const std::string_view> wanted) {
    std::unordered_map<std::string_view, std::int32_t> place_of;
    // Assignment overwrites, which makes the last of several equal paths win; `emplace` would keep
    // the first.
    for (std::size_t i = 0; i < joints.size(); ++i) place_of[joints[i]] = static_cast<std::int32_t>(i);

    std::vector<std::int32_t> places;
    for (const auto joint : wanted) {
        const auto found = place_of.find(joint);
        places.push_back(found == place_of.end() ? no_joint : found->second);
    }
    return places;
}

std::vector<std::int32_t> joint_parents(std::span<const std::string_view> joints) {
    std::vector<std::string_view> parent_paths;
    // "Hips/Spine" becomes "Hips". Without a slash `rfind` gives npos and `substr` returns the
    // whole path, so "Hips" stays "Hips".
    for (const auto joint : joints) parent_paths.push_back(joint.substr(0, joint.rfind('/')));
    auto parents = find_joints(joints, parent_paths);
    for (std::size_t i = 0; i < joints.size(); ++i) {
        // A path that was not shortened has found itself in the list, or an equal one, and would
        // be its own parent. It is a root.
        if (parent_paths[i].size() == joints[i].size()) parents[i] = no_joint;
    }
    return parents;
}

std::optional<SkinBinding> read_skin_binding(const Prim& mesh) {
    // Each is the mesh's own, or else that of the nearest prim above it, up to its skeleton root, that binds.
    const auto owner = [&](std::string_view name) -> const Prim* {
        for (const Prim* prim = &mesh; prim; prim = prim->type_name == "SkelRoot" ? nullptr : prim->parent) {
            // A value on a prim without the applied schema is passed over, and the search goes on
            // upward.
            if (has_api_schema(*prim, binding_schema) && has_value(*prim, name)) return prim;
        }
        return nullptr;
    };
    const auto primvar = [&](std::string_view name, ValueType type) {
        const Prim* prim = owner(name);
        return prim ? read_primvar(*prim, name, type) : Primvar();
    };
    const auto* joints = owner("skel:joints");
    const auto* transform = owner("primvars:skel:geomBindTransform");
    SkinBinding binding{.joint_indices = primvar("primvars:skel:jointIndices", types::integer.array()),
                        .joint_weights = primvar("primvars:skel:jointWeights", types::float1.array()),
                        .joints = joints ? default_tokens(*joints, "skel:joints") : std::vector<std::string_view>()};
    // Without the schema on the mesh, either of the influence primvars is enough, but a joint list
    // or a bind transform alone is not. With the schema there is a binding even if all of its
    // parts are empty.
    if (!has_api_schema(mesh, binding_schema) && !binding.joint_indices.values && !binding.joint_weights.values) {
        return std::nullopt;
    }
    if (const auto matrix =
            transform ? default_value(*transform, "primvars:skel:geomBindTransform", types::matrix4d) : nullptr) {
        binding.geom_bind_transform = matrix_at(*matrix, 0);
    }
    return binding;
}

const Prim* SkeletonBindings::bound_skeleton(const Prim& prim) {
    // The callback gets what holds above `next` and returns what holds at it. A prim's own binding
    // replaces the inherited one even when its path is empty.
    const auto& binding = known_.of(prim, [&](const Prim& next, Binding inherited) {
        inherited.is_below_root = inherited.is_below_root || next.type_name == "SkelRoot";
        if (auto own = own_binding(stage_, next, skeleton_binding)) inherited.skeleton = own;
        return inherited;
    });
    // The two halves meet only here, so a binding authored above the SkelRoot still serves the
    // prims below it. A target that turns out to be no active skeleton gives null and does not
    // bring back a binding from higher up.
    const Prim* skeleton = binding.is_below_root && binding.skeleton ? stage_.prim_at(*binding.skeleton) : nullptr;
    return skeleton && is_skeleton(*skeleton) && skeleton->is_active ? skeleton : nullptr;
}

std::optional<SkeletonAnimation> SkeletonAnimation::find(Stage& stage, const Prim& skeleton) {
    if (!is_skeleton(skeleton) || !is_below_skeleton_root(skeleton)) return std::nullopt;
    const Prim* source = find_animation_source(stage, skeleton);
    const auto definition = read_skeleton(skeleton);
    if (!source || !parents_come_first(definition)) return std::nullopt;
    return SkeletonAnimation(*source, definition);
}

// Keeps a pointer to the animation prim, which the stage owns, so this object must not outlive the
// stage.
SkeletonAnimation::SkeletonAnimation(const Prim& animation, const Skeleton& skeleton)
    : prim_(&animation),
      translations_(animation, "translations", types::float3.array()),
      rotations_(animation, "rotations", types::quatf.array()),
      scales_(animation, "scales", types::half3.array()),
      driven_joints_(find_joints(skeleton.joints, read_joints(animation))),
      rest_pose_(skeleton.rest_transforms) {
    // From here on there is one transform for each joint, which `local_transforms` needs when it
    // indexes the pose by joint. With 3 joints and 2 rest transforms, the third joint rests at the
    // identity.
    rest_pose_.resize(skeleton.joints.size(), Matrix(1.0));
}

std::vector<double> SkeletonAnimation::sample_times() const {
    // The set sorts the times and merges equal ones: samples at 0 and 10 in one part and at 0 and
    // 5 in another give 0, 5, 10.
    std::set<double> times;
    for (const auto* part : {&translations_, &rotations_, &scales_}) {
        for (const auto& sample : part->samples()) times.insert(sample.time);
    }
    return {times.begin(), times.end()};
}

std::vector<Matrix> SkeletonAnimation::local_transforms(double time) const {
    const auto translations = translations_.at(time);
    const auto rotations = rotations_.at(time);
    const auto scales = scales_.at(time);
    // A part needs exactly one element for each joint of the animation, which also keeps the
    // offsets below in range. If one part fails, the whole skeleton is at rest, even if the other
    // two are sound.
    const auto is_whole = [&](const ValuePtr& part) { return part && part->size() == driven_joints_.size(); };

    auto pose = rest_pose_;
    if (!is_whole(translations) || !is_whole(rotations) || !is_whole(scales)) return pose;
    for (std::size_t i = 0; i < driven_joints_.size(); ++i) {
        // The animation may name joints that the skeleton lacks; -1 must not be used as an index.
        if (driven_joints_[i] == no_joint) continue;
        // The floats lie end to end, so the animation's joint 2 starts at 6 among the translations
        // and scales and at 8 among the rotations.
        pose[driven_joints_[i]] =
            joint_transform(&translations->floats[3 * i], &rotations->floats[4 * i], &scales->floats[3 * i]);
    }
    return pose;
}

}  // namespace kestrune::usd
