#pragma once

#include "usd/stage.hpp"

namespace kestrune::usd {

/// Whether a renderer draws the prim: neither it nor a prim above it is invisible, and its purpose, which it takes from
/// the nearest prim that states one, is "default" or "render" rather than "guide" or "proxy".
bool is_drawn(const Prim& prim);

}  // namespace kestrune::usd
