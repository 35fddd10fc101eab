#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

/// Where the model that is shown at start-up may lie, best first: beside the program, in the bundle's resources, in the
/// working directory.
std::vector<std::string> default_model_candidates();

/// The first candidate that exists.
std::optional<std::string> find_default_model();

}  // namespace kestrune
