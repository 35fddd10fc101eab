#pragma once

#include "loaders/load_options.hpp"
#include "model-import/imported_model.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// A draw unit for each material. Skinned, with a clip for each motion, when some vertex follows a bone; else static.
Result<RuntimeModel> load_pmx_model(ImportedModel imported, const LoadOptions& options);

}  // namespace kestrune
