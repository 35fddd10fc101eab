#pragma once

#include "framework/interaction.hpp"

namespace kestrune {

/// A sun to drag around a ring, centred in the available width. `azimuth` is in radians, counter-clockwise from the
/// right.
ui::Response sun_dial(float& azimuth);

}  // namespace kestrune
