#pragma once

#include "usd/layer/crate_file.hpp"

namespace kestrune::usd {

/// Reads the structure of a layer in the binary encoding; attribute values are decoded when they are asked for. Its
/// paths are made below `root`.
Result<Layer> read_crate_layer(const Asset& asset, Path root);

}  // namespace kestrune::usd
