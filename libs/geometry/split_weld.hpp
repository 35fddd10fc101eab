#pragma once

#include <cstdint>
#include <span>

#include "geometry/weld.hpp"

namespace kestrune {

/// A weld whose groups let go of some of their items: those that `is_apart` marks, listed in order in `apart`. They
/// are welded among themselves by `apart_weld`, whose items are the positions in `apart`. Where the first item of a
/// group is apart, so must be all of its items. The kept items are in the list's order, as for `weld_items`.
Weld split_groups(Weld groups, std::span<const std::uint8_t> is_apart, std::span<const std::uint32_t> apart,
                  const Weld& apart_weld);

}  // namespace kestrune
