#pragma once

#include "model-import/imported_model.hpp"
#include "model-import/pmx/parser.hpp"

namespace kestrune {

/// One mesh with a primitive to each material, and a node for the model and for each bone. The result keeps its
/// `PmxModel`, with every motion found in the model's folder.
Result<ImportedModel> import_pmx(const std::string& path);

/// Fails unless the materials cover the face list exactly.
Result<> check_material_ranges(const PmxModel& pmx);

/// Whether any vertex hangs on a bone.
bool is_skinned(const PmxModel& model);

struct JointWeights {
    UVec4 joints;
    Vec4 weights;
};

/// Any kind of deform as four joints. A bone that is not among the first `bone_count` becomes joint 0.
JointWeights joint_weights(const PmxWeight& weight, std::size_t bone_count);

}  // namespace kestrune
