/*
 * Evaluates a property at a point in time by folding the animation layers over its saved value,
 * from first to last. Each layer's three axis curves are sampled, then either replace the running
 * value or are blended with it by the layer's weight. Rotations stay Euler angles in degrees
 * between layers and become a quaternion at the end.
 */
#include "model-import/fbx/layered_curves.hpp"

#include <algorithm>
#include <glm/ext/quaternion_common.hpp>

namespace kestrune::fbx {
namespace {

/// A weight this near the whole is the whole.
constexpr float full_weight = 0.99999f;

// A weight curve at 50 gives 0.5, and values outside 0 to 100 are clamped.
float layer_weight(const LayerCurves& layer, float time) {
    const float weight = std::clamp(eval_fbx_bezier(layer.weight, time) / 100.0f, 0.0f, 1.0f);
    return weight >= full_weight ? 1.0f : weight;
}

// `std::pow` gives NaN for a negative base and a fractional exponent, so the sign is set aside and
// put back: -4 to the power 0.5 gives -2.
float signed_power(float base, float exponent) { return std::copysign(std::pow(std::abs(base), exponent), base); }

Vec3 blend_turns(Vec3 below, Vec3 own, float weight, LayerBlend blend, RotationOrder order) {
    const Quat from = fbx_euler_to_quat(below, order), layer = fbx_euler_to_quat(own, order);
    // At weight 0.5, an additive turn of 90 degrees about an axis adds 45 degrees to the turn
    // below.
    const Quat turned = blend == LayerBlend::Additive ? from * glm::slerp(identity_rotation, layer, weight)
                                                      : glm::slerp(from, layer, weight);
    return fbx_quat_to_euler(glm::normalize(turned), order);
}

// Weights act as exponents. With 2 below, 4 of its own and weight 0.5, an additive layer gives 2 *
// 2 = 4, a passthrough one about 1.41 * 2 = 2.83.
Vec3 blend_scales(Vec3 below, Vec3 own, float weight, LayerBlend blend) {
    Vec3 result;
    for (int axis = 0; axis < 3; ++axis) {
        const float layer = signed_power(own[axis], weight);
        result[axis] =
            blend == LayerBlend::Additive ? below[axis] * layer : signed_power(below[axis], 1.0f - weight) * layer;
    }
    return result;
}

Vec3 blend_layer(const LayeredCurves& curves, const LayerCurves& layer, Vec3 below, Vec3 own, float time) {
    const float weight = layer_weight(layer, time);
    if (curves.kind == ChannelKind::Rotation && layer.turns_by_layer) {
        return blend_turns(below, own, weight, layer.blend, curves.order);
    }
    if (curves.kind == ChannelKind::Scale && layer.scales_multiply)
        return blend_scales(below, own, weight, layer.blend);
    return layer.blend == LayerBlend::Additive ? below + weight * own : glm::mix(below, own, weight);
}

}  // namespace

FbxCurve still_curve(float value) { return {{0.0f}, {value}, {FbxKeySegment()}}; }

Vec4 evaluate_layered_curves(const LayeredCurves& curves, float time) {
    Vec3 value = curves.saved;
    for (const auto& layer : curves.layers) {
        Vec3 own;
        for (int axis = 0; axis < 3; ++axis) own[axis] = eval_fbx_bezier(layer.axes[axis], time);
        // The weight curve is not consulted for these layers.
        const bool replaces = layer.is_base || layer.blend == LayerBlend::Override;
        value = replaces ? own : blend_layer(curves, layer, value, own, time);
    }
    if (curves.kind == ChannelKind::Rotation) return quat_to_xyzw(fbx_euler_to_quat(value, curves.order));
    return Vec4(value, 0.0f);
}

}  // namespace kestrune::fbx
