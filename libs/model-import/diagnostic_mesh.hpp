#pragma once

#include <cstdint>
#include <string>

#include "base/on_demand.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune {

/// The whole model as one triangle mesh, for the inspection report.
struct DiagnosticMesh {
    std::string name;
    SharedArray<Vec3> positions;
    SharedArray<Vec3> normals;
    /// Three to a triangle. Without them the positions are taken in threes.
    SharedArray<std::uint32_t> indices;
    /// The reader computed some normals, so their orientation says nothing about the file.
    bool normals_generated = false;
};

/// A primitive where a node puts it.
struct PlacedPrimitive {
    ImportedPrimitive primitive;
    /// Without one, positions and normals are taken exactly as they are.
    std::optional<Mat4> world;
};

/// The parts as one mesh, with mirrored ones wound back and missing normals as (0, 0, 1). Absent when they have no
/// vertex, or more than 32 bits can number.
OnDemand<DiagnosticMesh> merged_diagnostic_mesh(std::string name, std::vector<PlacedPrimitive> parts,
                                                bool normals_generated);

}  // namespace kestrune
