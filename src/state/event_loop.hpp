#pragma once

#include "base/result.hpp"

namespace kestrune {

struct State;

/// Handles events and runs frames, at the configured rate and not while the window is minimised, until the user quits.
Result<> run_event_loop(State& state);

}  // namespace kestrune
