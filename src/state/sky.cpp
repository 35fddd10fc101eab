/*
 * Fades between two sky palettes by a progress from 0 to 1, which each step moves on and the blend
 * reads.
 */
#include "state/sky.hpp"

#include <algorithm>

namespace kestrune {
namespace {

constexpr Seconds fade_duration{0.5f};

bool looks_alike(const SkyPalette& a, const SkyPalette& b) {
    constexpr float tolerance = 1e-4f;
    const Vec3 gap =
        glm::max(glm::abs(a.top - b.top), glm::max(glm::abs(a.mid - b.mid), glm::abs(a.bottom - b.bottom)));
    return a.style == b.style &&
           std::max({gap.x, gap.y, gap.z, std::abs(a.grid_spacing - b.grid_spacing)}) <= tolerance;
}

/// Styles cannot be mixed in one palette, so it takes the one that shows more.
SkyPalette blended(const SkyFade& sky) {
    // At progress 0.4 the style and grid spacing are still the start's, while the three colours
    // are already 40 % of the way.
    auto palette = sky.progress < 0.5f ? sky.start : sky.target;
    for (const auto color : {&SkyPalette::top, &SkyPalette::mid, &SkyPalette::bottom}) {
        palette.*color = glm::mix(sky.start.*color, sky.target.*color, sky.progress);
    }
    return palette;
}

}  // namespace

void fade_sky(SkyFade& sky, const SkyPalette& palette) {
    // Compared with the target, not with the present look, so repeated calls with one palette do
    // not restart the fade. The blend is read before `sky` is overwritten.
    if (!looks_alike(sky.target, palette)) sky = {blended(sky), palette, 0.0f};
}

void advance_sky(SkyFade& sky, Seconds elapsed) {
    sky.progress = std::min(sky.progress + elapsed / fade_duration, 1.0f);
}

}  // namespace kestrune
