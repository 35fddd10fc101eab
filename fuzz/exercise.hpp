#pragma once

#include <string>

#include "base/result.hpp"

namespace kestrune::fuzz {

/// Loads a model and does with it all that the application can, short of drawing. A file that is refused is no
/// failure; a model that breaks an invariant is.
Result<> exercise_model(const std::string& path);

}  // namespace kestrune::fuzz
