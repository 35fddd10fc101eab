#pragma once

#include <cstdint>
#include <span>

#include "geometry/positions.hpp"

// Seen from outside, a surface that closes on itself and faces out of what it encloses shows only the sides of its
// triangles that turn towards the eye, so the others need not be drawn, whatever its material says.

namespace kestrune {

/// Whether each shell of the triangles (`find_shells`) is closed and consistently oriented, that is watertight with
/// each edge passed once in each direction, and encloses a volume that lies behind its counter-clockwise side (in
/// front of it when `mirrored`): its signed volume is positive beyond rounding. Sheets of two sides enclose none. The
/// result does not depend on how the work falls to the threads.
bool encloses_volume(Positions positions, std::span<const std::uint32_t> indices, bool mirrored = false);

}  // namespace kestrune
