#pragma once

#include "model-import/gltf/source.hpp"

namespace kestrune::gltf {

/// Every use of an accessor is read into a list of its own, and every texture copies its image's URI. Fails when a
/// file names the same data so often that these would be out of all proportion to its size.
Result<> check_expansion(const GltfSource& source);

}  // namespace kestrune::gltf
