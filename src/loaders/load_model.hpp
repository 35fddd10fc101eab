#pragma once

#include <string>

#include "loaders/load_options.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// Imports a file and turns it into a model that is ready to draw, by the road that its format and content call for.
/// It touches nothing but the file and the log, so any thread may call it. Clips come stopped.
Result<RuntimeModel> load_runtime_model(const std::string& path, const LoadOptions& options = {});

}  // namespace kestrune
