#pragma once

#include "loaders/load_options.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// Whether the scene has skins, or clips that move its nodes, which only the skinned model plays.
bool needs_fbx_scene_graph(const ImportedScene& scene);

/// A file whose every mesh is hidden is opened to be looked at: its meshes are shown, and the log says so.
void show_meshes_if_all_hidden(ImportedScene& scene);

/// An FBX scene with skins or clips as one skinned model with one scene graph. A mesh without a skin is bound to its
/// node through a skin of one joint, so it follows the clips too.
Result<RuntimeModel> load_fbx_model(const ImportedScene& scene, ImportSummary summary, const LoadOptions& options);

}  // namespace kestrune
