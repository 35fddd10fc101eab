#pragma once

#include "base/math.hpp"

namespace kestrune {

/// The plane that a model stands on.
struct Ground {
    /// Below the middle of the model, level with its lowest point.
    Vec3 centre;
    /// The model's largest extent, and never 0.
    float extent;
};

inline Ground ground_below(const Aabb& bounds) {
    const float extent = bounds.largest_extent();
    if (!is_finite(bounds.size()) || bounds.is_empty()) return {Vec3(0.0f), 1.0f};
    return {{bounds.centre().x, bounds.centre().y, bounds.min.z}, extent > 0.0f ? extent : 1.0f};
}

}  // namespace kestrune
