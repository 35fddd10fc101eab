#pragma once

#include <string_view>

#include "base/bulk.hpp"
#include "base/math.hpp"
#include "base/result.hpp"

namespace kestrune::stl {

/// The three corners of every facet, of all the solids in the text.
Result<Bulk<Vec3>> read_ascii_corners(std::string_view text);

}  // namespace kestrune::stl
