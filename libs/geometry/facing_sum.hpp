#pragma once

#include "base/math.hpp"

namespace kestrune {

/// The face normals that meet at one vertex or position, summed into a smooth normal.
///
/// Where a sheet is drawn from both sides by giving each face twice, once each way, the normals at a vertex cancel,
/// and what is left of their sum is rounding: a direction that differs from vertex to vertex and shades the sheet
/// with grain. So the faces that turn away from those first added are also summed apart, and where the whole sum
/// cancels, a corner takes the sum of the side it faces.
class FacingSum {
public:
    void add(Vec3 normal) { (glm::dot(normal, along_) >= 0.0f ? along_ : against_) += normal; }

    /// The smooth direction, not normalised. Where the sum cancels it is that of the side `way` points to, and of the
    /// side first added when `way` is zero.
    Vec3 toward(Vec3 way = Vec3(0.0f)) const {
        const Vec3 total = along_ + against_;
        if (!cancels()) return total;
        return glm::dot(way, against_) > glm::dot(way, along_) ? against_ : along_;
    }

    /// Whether the two sides together keep less than a tenth of their lengths apart. They do on a sheet with two sides;
    /// elsewhere only where two faces fold back to within 11 degrees of each other, or round the tip of a thinner cone.
    bool cancels() const {
        constexpr float least_share = 0.1f;
        const float sides = glm::length(along_) + glm::length(against_);
        return glm::length(along_ + against_) < least_share * sides;
    }

private:
    Vec3 along_{0.0f};
    Vec3 against_{0.0f};
};

}  // namespace kestrune
