#pragma once

#include "loaders/usd/mesh.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

struct UsdSkeletonEntry {
    std::string path;
    /// Valid text, for the log.
    std::string name;
};

/// Each mesh moved by the skeleton that it is bound to, with that skeleton's animation as a clip of its own graph, and
/// the meshes that no skeleton moves where they stand. Fails when no skeleton moves any. `stage_to_world` turns and
/// scales the stage.
Result<RuntimeModel> load_usd_skinned(usd_stage_handle stage, std::span<const UsdMeshEntry> meshes,
                                      const Mat4& stage_to_world, const LoadOptions& options);

}  // namespace kestrune
