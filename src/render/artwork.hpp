#pragma once

#include "base/bytes.hpp"
#include "render/view_settings.hpp"

namespace kestrune {

/// The index of the built-in studio among the environment presets.
inline constexpr std::size_t studio_preset = 7;

/// The built-in studio, a Radiance panorama of 1024 x 512 pixels.
ByteSpan studio_environment_bytes();

/// A matcap, a PNG image of 256 x 256 pixels.
ByteSpan matcap_bytes(Matcap matcap);

}  // namespace kestrune
