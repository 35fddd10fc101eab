#pragma once

#include <string>

#include "loaders/load_options.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// A usd, usda, usdc or usdz file as a skinned model when a skeleton moves one of its meshes, else as a static one. A
/// mesh, material, texture or linked layer that can't be used is left out with a warning.
Result<RuntimeModel> load_usd_file(const std::string& path, const LoadOptions& options = {});

}  // namespace kestrune
