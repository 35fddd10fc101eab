#pragma once

#include "base/math.hpp"

namespace kestrune {

struct Trs {
    Vec3 translation;
    Quat rotation;
    Vec3 scale;
};

/// The inverse of `trs_matrix`. A mirror becomes a negative scale along `mirrored_axis` and shear is lost. The rotation
/// is always a unit quaternion, even where a zero scale leaves it open.
Trs decompose_trs(const Mat4& matrix, int mirrored_axis = 0);

}  // namespace kestrune
