#pragma once

#include <array>

#include "model-import/fbx/curve.hpp"
#include "model-import/fbx/transform.hpp"

namespace kestrune::fbx {

/// How a layer's value meets what the layers before it made of a property.
enum class LayerBlend : std::uint8_t { Additive, Override, OverridePassthrough };

/// One animation layer's part in a property.
struct LayerCurves {
    /// An axis that the layer does not key holds one key: the value that the layer gives it.
    std::array<FbxCurve, 3> axes;
    /// In percent.
    FbxCurve weight;
    LayerBlend blend = LayerBlend::Additive;
    /// The take's first layer sets the property, whatever its weight and blend.
    bool is_base = false;
    /// Rotations combine as turns rather than angle by angle, scales multiply rather than add.
    bool turns_by_layer = true;
    bool scales_multiply = true;
};

/// A Model's translation, rotation (in degrees) or scale as the layers of a take make it.
struct LayeredCurves {
    ChannelKind kind = ChannelKind::Translation;
    RotationOrder order = RotationOrder::Xyz;
    /// What the layers start from: the property's saved value.
    Vec3 saved{0.0f};
    /// In the order of the take's layers.
    std::vector<LayerCurves> layers;
};

/// A curve of one key, which holds it.
FbxCurve still_curve(float value);

/// (x, y, z, 0), or a unit quaternion as (x, y, z, w).
Vec4 evaluate_layered_curves(const LayeredCurves& curves, float time);

}  // namespace kestrune::fbx
