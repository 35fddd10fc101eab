#pragma once

#include <vector>

#include "base/math.hpp"

namespace kestrune {

inline constexpr std::uint32_t brdf_table_size = 32;

/// What a surface reflects of uniform light, as a scale and a bias of its reflectance. The cosine of the viewing angle
/// grows along a row, and the roughness from row to row.
std::vector<Vec2> compute_brdf_table();

}  // namespace kestrune
