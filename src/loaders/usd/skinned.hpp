#pragma once

#include "loaders/usd/mesh.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

struct UsdSkeletonEntry {
    std::string path;
    /// Valid text, for the log.
    std::string name;
};

/// The meshes that have skin weights, moved by one skeleton, with its animation as a clip. `stage_to_world` turns and
/// scales the stage.
Result<RuntimeModel> load_usd_skinned(usd_stage_handle stage, const UsdSkeletonEntry& skeleton,
                                      std::span<const UsdMeshEntry> meshes, const Mat4& stage_to_world,
                                      const LoadOptions& options);

}  // namespace kestrune
