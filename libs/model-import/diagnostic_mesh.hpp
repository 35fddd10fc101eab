#pragma once

#include <cstdint>
#include <string>

#include "base/math.hpp"
#include "base/shared_array.hpp"

namespace kestrune {

/// The whole model as one triangle mesh, for the inspection report.
struct DiagnosticMesh {
    std::string name;
    SharedArray<Vec3> positions;
    SharedArray<Vec3> normals;
    SharedArray<std::uint32_t> indices;
    /// The reader computed some normals, so their orientation says nothing about the file.
    bool normals_generated = false;
};

}  // namespace kestrune
