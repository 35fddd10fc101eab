#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/math.hpp"

// Every format's clips reach the runtime as these records, and one evaluator plays them. Each reader turns its own
// rules for slopes and weights into the sides of the keys.

namespace kestrune {

enum class ChannelKind : std::uint32_t { Translation, Rotation, Scale };

/// Names the axes in the order in which their rotations act on a vector.
enum class RotationOrder : std::uint8_t { Xyz, Xzy, Yzx, Yxz, Zxy, Zyx };

/// How a curve runs from a key to the next.
enum class CurveInterpolation : std::uint8_t {
    /// The key's value holds until the next key.
    Constant,
    /// The next key's value holds from the key on.
    ConstantNext,
    Linear,
    /// A Bezier whose handles leave both keys along their sides.
    Bezier,
};

/// How a key's Bezier handles leave it, and the way from it to the next key.
struct CurveKey {
    CurveInterpolation interpolation = CurveInterpolation::Linear;
    /// How far into the segment before and after the key each handle reaches, as a share of the segment.
    float left_weight = 1.0f / 3.0f;
    float right_weight = 1.0f / 3.0f;
};

/// A value of one to four numbers over time. Its times are not empty.
struct AnimationCurve {
    /// Numbers to a key.
    std::uint8_t width = 1;
    /// In seconds.
    std::vector<float> times;
    /// `width` to a key.
    std::vector<float> values;
    /// One to a key, or none when every segment is linear.
    std::vector<CurveKey> keys;
    /// Per second, `2 * width` to a key: the left slope of each number, then the right one. None without Bezier keys.
    std::vector<float> slopes;
};

/// How a layer's value meets what the layers before it made of a property.
enum class LayerBlend : std::uint8_t { Additive, Override, OverridePassthrough };

/// One layer's part in a property.
struct CurveLayer {
    /// Their numbers, one after another, are the layer's value.
    std::vector<AnimationCurve> curves;
    /// In percent.
    AnimationCurve weight;
    LayerBlend blend = LayerBlend::Additive;
    /// The first layer sets the property, whatever its weight and blend.
    bool is_base = true;
    /// Rotations combine as turns rather than angle by angle, scales multiply rather than add.
    bool turns_by_layer = true;
    bool scales_multiply = true;
};

/// What the numbers of a rotation are.
enum class TurnForm : std::uint8_t {
    /// A quaternion (x, y, z, w); between linear keys it turns along the shorter arc.
    Quaternion,
    /// Angles in degrees about the axes, in the track's order.
    Angles,
};

/// A node's translation, rotation or scale as the layers of a clip make it.
struct AnimationTrack {
    ChannelKind kind = ChannelKind::Translation;
    TurnForm turn_form = TurnForm::Quaternion;
    RotationOrder order = RotationOrder::Xyz;
    /// What the layers start from.
    Vec4 saved{0.0f};
    std::vector<CurveLayer> layers;
};

/// A curve of one key, which holds its value.
AnimationCurve still_curve(float value);

/// Keys of (x, y, z, 0), or quaternions as (x, y, z, w), as one curve. Bezier keys take `slopes`, two to a key:
/// arriving, then leaving. The lists are cut to the keys that all of them have.
AnimationCurve key_curve(ChannelKind kind, std::span<const float> times, std::span<const Vec4> values,
                         CurveInterpolation interpolation = CurveInterpolation::Linear,
                         std::span<const Vec4> slopes = {});

/// A track of one layer.
AnimationTrack single_curve_track(ChannelKind kind, AnimationCurve curve);

/// The numbers of the curve at the time, the rest 0. The first and the last key hold before and after the keys.
Vec4 evaluate_curve(const AnimationCurve& curve, float time);

/// (x, y, z, 0), or a quaternion as (x, y, z, w).
Vec4 evaluate_track(const AnimationTrack& track, float time);

}  // namespace kestrune
