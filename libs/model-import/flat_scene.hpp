#pragma once

#include "base/result.hpp"
#include "model-import/import_summary.hpp"
#include "model-import/imported_scene.hpp"

// For the formats without a node tree of their own.

namespace kestrune {

/// One mesh on a node named "Root".
ImportedScene single_mesh_scene(std::string name, ImportedPrimitive primitive);

/// Adds a mesh, and a root node of the same name that draws it.
void add_root_mesh(ImportedScene& scene, std::string name, ImportedPrimitive primitive);

/// A summary with what the scene itself tells: its tree and the numbers of its nodes and material slots.
Result<ImportSummary> summarize_flat_scene(std::string format, const ImportedScene& scene);

}  // namespace kestrune
