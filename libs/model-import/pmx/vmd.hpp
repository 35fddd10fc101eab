#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "base/result.hpp"

namespace kestrune {

inline constexpr float vmd_frames_per_second = 30.0f;

struct VmdBoneKey {
    std::string bone_name;
    Quat rotation;
    std::uint32_t frame;
    /// The offset from the bone's rest position.
    Vec3 position;
};

/// The bone keys of a motion file, in file order. Its morph, camera and light keys are not read.
struct VmdMotion {
    /// The stem of the file's name.
    std::string name;
    std::string model_name;
    std::vector<VmdBoneKey> bone_keys;
};

Result<VmdMotion> read_vmd(const std::string& path);

/// The paths of the motion files in a model's folder, sorted.
std::vector<std::string> pair_vmd_motion(const std::string& folder);

}  // namespace kestrune
