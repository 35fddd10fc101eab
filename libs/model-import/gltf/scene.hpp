#pragma once

#include "model-import/gltf/source.hpp"
#include "model-import/import_summary.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::gltf {

/// Every list of the document in the scene's terms, element for element. Of `clips` only the totals are taken.
ImportedScene read_gltf_scene(const GltfSource& source, const std::vector<AnimationClipInfo>& clips);

/// The nodes with the names that the user sees and their children, for `build_hierarchy` once they have meshes.
std::vector<ImportedNode> display_nodes(const Document& document);

MaterialSummary summarize_gltf_material(const Material& material);
std::vector<AnimationClipInfo> summarize_gltf_animations(const GltfSource& source);

}  // namespace kestrune::gltf
