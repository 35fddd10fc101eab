#pragma once

#include <cstdint>

namespace kestrune {

/// What the user can ask of the updater.
enum class UpdateAction : std::uint8_t { Check, Install, Dismiss };

}  // namespace kestrune
