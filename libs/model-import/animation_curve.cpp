/*
 * Evaluates curves of keys, and tracks made of layers of such curves, at a given time. A track
 * starts from its saved value and passes through its layers in order; each joins the numbers of
 * its curves into one value, which replaces or is blended with the result so far. A curve finds
 * the segment around the time by binary search and runs through it as the segment's first key
 * says. Rotations leave as quaternions, even when their layers were blended as angles. Evaluation
 * changes no state, while small builders at the end make curves and single-layer tracks.
 */
#include "model-import/animation_curve.hpp"

#include <algorithm>
#include <cmath>
#include <glm/ext/quaternion_common.hpp>
#include <limits>

#include "model-import/fbx/transform.hpp"

namespace kestrune {
namespace {

// The least divisor for a segment's length, so that two keys at one time do not divide by zero.
constexpr float shortest_segment = std::numeric_limits<float>::epsilon();
constexpr int newton_steps = 11;
constexpr float flattest_slope = 1e-12f;
constexpr float solved_parameter = 1e-7f;
/// A layer weight this near the whole is the whole.
constexpr float full_weight = 0.99999f;

float unit_range(float value) { return std::clamp(value, 0.0f, 1.0f); }

Quat unit_quaternion(Vec4 xyzw) { return glm::normalize(quat_from_xyzw(xyzw)); }

// Keys lie one after another in `values`: with a width of 3, key 2 is at 6 to 8. Numbers beyond
// the width stay 0.
template <std::size_t Width>
Vec4 key_value(const AnimationCurve& curve, std::size_t key) {
    Vec4 value(0.0f);
    for (std::size_t i = 0; i < Width; ++i) value[i] = curve.values[key * Width + i];
    return value;
}

/// The parameter at which the Bezier curve through 0, `p1`, `p2` and 1 has the value `u`.
float solve_bezier_parameter(float p1, float p2, float u) {
    // The curve written as a polynomial, ((a * s + b) * s + c) * s. Handles at 1/3 and 2/3 give a
    // = 0, b = 0 and c = 1, so the first guess `s = u` is already the answer.
    const float a = 3.0f * p1 - 3.0f * p2 + 1.0f;
    const float b = 3.0f * p2 - 6.0f * p1;
    const float c = 3.0f * p1;
    float s = u;
    // Newton's method. It stops where the slope is nearly flat, because dividing by it would throw
    // the guess far away, and each new guess is held to 0..1. If the steps run out, the last guess
    // is used.
    for (int step = 0; step < newton_steps; ++step) {
        const float miss = ((a * s + b) * s + c) * s - u;
        const float slope = (3.0f * a * s + 2.0f * b) * s + c;
        if (std::abs(miss) <= solved_parameter || std::abs(slope) <= flattest_slope) break;
        s = unit_range(s - miss / slope);
    }
    return s;
}

/// The handles' times give the parameter for the time; at it each number runs between its own handles.
template <std::size_t Width>
Vec4 bezier_between(const AnimationCurve& curve, std::size_t from, std::size_t to, float u, float duration) {
    const Vec4 start = key_value<Width>(curve, from), end = key_value<Width>(curve, to);
    if (duration <= shortest_segment) return start;
    // Weights are shares of the segment, and these are the handles' reaches in seconds, as the
    // slopes are per second. The left handle is measured back from the end, so a weight of 1/3
    // puts it at 2/3.
    const float right_time = curve.keys[from].right_weight * duration;
    const float left_time = curve.keys[to].left_weight * duration;
    const float s =
        solve_bezier_parameter(unit_range(right_time / duration), unit_range(1.0f - left_time / duration), u);
    const float w = 1.0f - s;
    Vec4 value(0.0f);
    for (std::size_t i = 0; i < Width; ++i) {
        // At a width of 3, key 2 has its left slopes at 12 to 14 and its right ones at 15 to 17. A
        // slope of 6 over a handle of 0.5 seconds lifts the handle by 3.
        const float right_value = curve.slopes[2 * Width * from + Width + i] * right_time;
        const float left_value = curve.slopes[2 * Width * to + i] * left_time;
        value[i] = start[i] * w * w * w + (start[i] + right_value) * 3.0f * s * w * w +
                   (end[i] - left_value) * 3.0f * s * s * w + end[i] * s * s * s;
    }
    return value;
}

/// A quaternion between linear keys turns along the shorter arc.
template <std::size_t Width>
Vec4 curve_value(const AnimationCurve& curve, float time, bool turns) {
    const auto& times = curve.times;
    // Of keys at one time, the last holds from that time on. So it does where either time is not a number.
    if (!(time < times.back())) return key_value<Width>(curve, times.size() - 1);
    if (time <= times.front()) return key_value<Width>(curve, 0);

    // Searching the inner keys alone finds a segment even when a file's times are out of order.
    const std::size_t to = std::upper_bound(times.begin() + 1, times.end() - 1, time) - times.begin();
    const std::size_t from = to - 1;
    const float duration = times[to] - times[from];
    const float u = unit_range((time - times[from]) / std::max(duration, shortest_segment));
    // The key at the start of a segment decides how the whole segment runs; the mode of the last
    // key is not asked.
    switch (curve.keys.empty() ? CurveInterpolation::Linear : curve.keys[from].interpolation) {
        case CurveInterpolation::Constant: return key_value<Width>(curve, from);
        case CurveInterpolation::ConstantNext: return key_value<Width>(curve, to);
        case CurveInterpolation::Bezier: return bezier_between<Width>(curve, from, to, u, duration);
        case CurveInterpolation::Linear: break;
    }
    const Vec4 start = key_value<Width>(curve, from), end = key_value<Width>(curve, to);
    if (Width == 4 && turns) return quat_to_xyzw(glm::slerp(unit_quaternion(start), unit_quaternion(end), u));
    return start + u * (end - start);
}

/// With the width known, a single number costs no more than it takes.
Vec4 curve_value(const AnimationCurve& curve, float time, bool turns) {
    switch (curve.width) {
        case 1: return curve_value<1>(curve, time, turns);
        case 2: return curve_value<2>(curve, time, turns);
        case 3: return curve_value<3>(curve, time, turns);
        case 4: return curve_value<4>(curve, time, turns);
        default: return Vec4(0.0f);
    }
}

Vec4 layer_value(const AnimationTrack& track, const CurveLayer& layer, float time) {
    const bool turns = track.kind == ChannelKind::Rotation && track.turn_form == TurnForm::Quaternion;
    Vec4 value(0.0f);
    // Three curves of one number fill x, y and z in turn, and one curve of three or four fills the
    // value alone. Numbers past the fourth are dropped.
    std::size_t filled = 0;
    for (const auto& curve : layer.curves) {
        const Vec4 part = curve_value(curve, time, turns);
        for (std::size_t i = 0; i < curve.width && filled < 4; ++i) value[filled++] = part[i];
    }
    return value;
}

float layer_weight(const CurveLayer& layer, float time) {
    // Weights are in percent and may be animated: 50 becomes 0.5, and 130 is held to 1.
    const float weight = std::clamp(evaluate_curve(layer.weight, time).x / 100.0f, 0.0f, 1.0f);
    return weight >= full_weight ? 1.0f : weight;
}

Quat as_turn(const AnimationTrack& track, Vec4 value) {
    if (track.turn_form == TurnForm::Quaternion) return unit_quaternion(value);
    return fbx::fbx_euler_to_quat(Vec3(value), track.order);
}

// The way back from `as_turn`, so that the next layer meets the result in the track's own form.
Vec4 from_turn(const AnimationTrack& track, Quat turn) {
    if (track.turn_form == TurnForm::Quaternion) return quat_to_xyzw(turn);
    return Vec4(fbx::fbx_quat_to_euler(turn, track.order), 0.0f);
}

// Keeps the sign apart, because `pow` of a negative number with a fractional exponent is not a
// number: -4 to the power of 0.5 becomes -2.
float signed_power(float base, float exponent) { return std::copysign(std::pow(std::abs(base), exponent), base); }

// An additive layer adds the share `weight` of its own turn, which acts on a vector before the
// turn below does. Otherwise the result lies that share of the way from the turn below to the
// layer's.
Vec4 blend_turns(const AnimationTrack& track, Vec4 below, Vec4 own, float weight, LayerBlend blend) {
    const Quat from = as_turn(track, below), layer = as_turn(track, own);
    const Quat turned = blend == LayerBlend::Additive ? from * glm::slerp(identity_rotation, layer, weight)
                                                      : glm::slerp(from, layer, weight);
    return from_turn(track, glm::normalize(turned));
}

// Weights act as exponents, so a weight of 0 leaves the scale below as it is. With 2 below, 4 of
// its own and a weight of 0.5, an additive layer gives 2 * 2 = 4; otherwise the result is the
// weighted geometric mean, about 2.83.
Vec4 blend_scales(Vec4 below, Vec4 own, float weight, LayerBlend blend) {
    Vec4 result(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        const float layer = signed_power(own[axis], weight);
        result[axis] =
            blend == LayerBlend::Additive ? below[axis] * layer : signed_power(below[axis], 1.0f - weight) * layer;
    }
    return result;
}

// Without turning or multiplying, the numbers are combined one by one: 10 below, 4 of its own and
// a weight of 0.5 give 12 when additive and 7 when mixed.
Vec4 blend_layer(const AnimationTrack& track, const CurveLayer& layer, Vec4 below, Vec4 own, float time) {
    const float weight = layer_weight(layer, time);
    if (track.kind == ChannelKind::Rotation && layer.turns_by_layer) {
        return blend_turns(track, below, own, weight, layer.blend);
    }
    if (track.kind == ChannelKind::Scale && layer.scales_multiply) return blend_scales(below, own, weight, layer.blend);
    return layer.blend == LayerBlend::Additive ? below + weight * own : glm::mix(below, own, weight);
}

}  // namespace

AnimationCurve still_curve(float value) { return {.width = 1, .times = {0.0f}, .values = {value}}; }

AnimationCurve key_curve(ChannelKind kind, std::span<const float> times, std::span<const Vec4> values,
                         CurveInterpolation interpolation, std::span<const Vec4> slopes) {
    const bool bezier = interpolation == CurveInterpolation::Bezier;
    // With 5 times, 4 values and 6 slopes, a Bezier curve gets 3 keys. At least one key must be
    // common to the lists before the curve may be evaluated, as `curve_value` reads the last time.
    std::size_t count = std::min(times.size(), values.size());
    if (bezier) count = std::min(count, slopes.size() / 2);

    AnimationCurve curve{.width = static_cast<std::uint8_t>(kind == ChannelKind::Rotation ? 4 : 3),
                         .times = {times.begin(), times.begin() + static_cast<std::ptrdiff_t>(count)}};
    curve.values.reserve(count * curve.width);
    for (const Vec4& value : values.first(count))
        curve.values.insert(curve.values.end(), &value.x, &value.x + curve.width);
    // Linear curves leave `keys` empty, which `curve_value` takes as linear throughout.
    if (interpolation != CurveInterpolation::Linear) curve.keys.assign(count, {.interpolation = interpolation});
    if (bezier) {
        curve.slopes.reserve(2 * count * curve.width);
        for (const Vec4& slope : slopes.first(2 * count)) {
            curve.slopes.insert(curve.slopes.end(), &slope.x, &slope.x + curve.width);
        }
    }
    return curve;
}

// Relies on the defaults of `CurveLayer` and `AnimationTrack`: the layer is the base, so its value
// replaces `saved`, and the four numbers of a rotation are a quaternion.
AnimationTrack single_curve_track(ChannelKind kind, AnimationCurve curve) {
    AnimationTrack track{.kind = kind};
    track.layers.push_back({.curves = {std::move(curve)}, .weight = still_curve(100.0f)});
    return track;
}

Vec4 evaluate_curve(const AnimationCurve& curve, float time) { return curve_value(curve, time, false); }

Vec4 evaluate_track(const AnimationTrack& track, float time) {
    Vec4 value = track.saved;
    for (const auto& layer : track.layers) {
        const Vec4 own = layer_value(track, layer, time);
        // `Override` replaces everything below whatever its weight. Only `Additive` and
        // `OverridePassthrough` layers above the base reach `blend_layer`.
        const bool replaces = layer.is_base || layer.blend == LayerBlend::Override;
        value = replaces ? own : blend_layer(track, layer, value, own, time);
    }
    if (track.kind != ChannelKind::Rotation) return Vec4(Vec3(value), 0.0f);
    return track.turn_form == TurnForm::Angles ? quat_to_xyzw(fbx::fbx_euler_to_quat(Vec3(value), track.order)) : value;
}

}  // namespace kestrune
