#pragma once

#include "usd/animated_value.hpp"
#include "usd/schema/inherited.hpp"
#include "usd/schema/mesh.hpp"
#include "usd/schema/transform.hpp"

namespace kestrune::usd {

inline bool is_skeleton(const Prim& prim) { return prim.type_name == "Skeleton"; }

/// As authored: the three lists need not be equally long.
struct Skeleton {
    /// Paths such as "Hips/Spine/Chest".
    std::vector<std::string_view> joints;
    /// In world space.
    std::vector<Matrix> bind_transforms;
    /// Relative to the parent joint.
    std::vector<Matrix> rest_transforms;
};

Skeleton read_skeleton(const Prim& prim);
std::vector<std::string_view> read_joints(const Prim& prim);

inline constexpr std::int32_t no_joint = -1;

/// Where each of `wanted` stands in `joints` (the last such place), or `no_joint`.
std::vector<std::int32_t> find_joints(std::span<const std::string_view> joints,
                                      std::span<const std::string_view> wanted);

/// For each joint the one whose path is its own without the last name, or `no_joint`.
std::vector<std::int32_t> joint_parents(std::span<const std::string_view> joints);

/// What a mesh, or the prims above it that bind, say of how it follows a skeleton.
struct SkinBinding {
    Matrix geom_bind_transform{1.0};
    Primvar joint_indices;
    Primvar joint_weights;
    /// What `joint_indices` count in. Empty for the skeleton's own list.
    std::vector<std::string_view> joints;
};

/// Nothing unless the SkelBindingAPI is applied to the mesh, or influences reach it from above.
std::optional<SkinBinding> read_skin_binding(const Prim& mesh);

/// The skeletons that prims are bound to. What each prim adds is looked up once.
class SkeletonBindings {
public:
    explicit SkeletonBindings(Stage& stage) : stage_(stage) {}

    /// The skeleton named by the nearest binding on the prim or above it, which only counts below a SkelRoot. Null
    /// when there is none.
    const Prim* bound_skeleton(const Prim& prim);

private:
    struct Binding {
        bool is_below_root = false;
        /// The first target of the nearest binding, even if that is no prim.
        std::optional<Path> skeleton;
    };

    Stage& stage_;
    InheritedValues<Binding> known_{Binding()};
};

/// The animation that drives a skeleton.
class SkeletonAnimation {
public:
    /// Nothing when none is bound, or when the skeleton is unsound or has no SkelRoot above it.
    static std::optional<SkeletonAnimation> find(Stage& stage, const Prim& skeleton);

    const Prim& prim() const { return *prim_; }
    std::size_t joint_count() const { return rest_pose_.size(); }

    /// When any joint has a sample, ascending, in the stage's time codes.
    std::vector<double> sample_times() const;

    /// Of every joint of the skeleton at a time code. A joint that is not animated is at rest.
    std::vector<Matrix> local_transforms(double time) const;

private:
    SkeletonAnimation(const Prim& animation, const Skeleton& skeleton);

    const Prim* prim_;
    AnimatedValue translations_;
    AnimatedValue rotations_;
    AnimatedValue scales_;
    /// The skeleton's joint for each of the animation's.
    std::vector<std::int32_t> driven_joints_;
    std::vector<Matrix> rest_pose_;
};

}  // namespace kestrune::usd
