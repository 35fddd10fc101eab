#pragma once

#include "base/time.hpp"
#include "render/frame.hpp"

namespace kestrune {

/// Starts a fade from the sky as it looks now, unless it is already on its way to `palette`.
void fade_sky(SkyFade& sky, const SkyPalette& palette);

void advance_sky(SkyFade& sky, Seconds elapsed);

}  // namespace kestrune
