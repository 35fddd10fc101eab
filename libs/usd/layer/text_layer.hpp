#pragma once

#include "usd/asset_resolver.hpp"
#include "usd/layer/layer.hpp"

namespace kestrune::usd {

inline constexpr std::string_view text_signature = "#usda ";

/// Reads a layer in the text encoding. Its paths are made below `root`. An error names its line.
Result<Layer> read_text_layer(const Asset& asset, Path root);

}  // namespace kestrune::usd
