#pragma once

#include <string>

#include "base/math.hpp"
#include "model-import/fbx/node.hpp"

namespace kestrune::fbx {

/// A direction along one of the file's axes.
struct SignedAxis {
    /// 0 for X, 1 for Y, 2 for Z; a file may say anything.
    std::int32_t axis;
    std::int32_t sign;
};

struct GlobalSettings {
    SignedAxis up{1, 1};
    SignedAxis front{2, -1};
    SignedAxis coord{0, 1};
    /// Metres to a unit of the file.
    float unit_scale = 0.01f;
};

/// From the top-level "GlobalSettings" record; what the file does not say keeps its default.
GlobalSettings read_global_settings(const FbxNode& root);

/// "Up: +Y | Front: -Z | Coord: +X"
std::string axis_system_text(const GlobalSettings& settings);

/// From the file's axes and unit into the viewer's Z-up metres.
Mat4 coordinate_transform(const GlobalSettings& settings);

/// In the file's own axes.
Vec3 up_vector(const GlobalSettings& settings);

}  // namespace kestrune::fbx
