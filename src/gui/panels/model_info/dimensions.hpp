#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model-import/import_summary.hpp"

namespace kestrune::model_info {

/// Up to two decimals, unless the value is very small or very large.
std::string format_dimension_value(float value);

/// "12.5 × 8 × 3.25 mm". The unit may be empty.
std::string format_dimensions(Vec3 size, std::string_view unit);

/// The size of a 3MF model in the unit of its first part, or that of an STL model. Other formats have none.
std::optional<std::string> dimensions_text(const ModelFacts& facts);

}  // namespace kestrune::model_info
