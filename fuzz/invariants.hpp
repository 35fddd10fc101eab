#pragma once

#include "scene/runtime_model.hpp"

namespace kestrune::fuzz {

/// Fails with the first thing that the renderer, playback or a panel relies on without checking and that is not so.
Result<> check_invariants(const RuntimeModel& model);

}  // namespace kestrune::fuzz
