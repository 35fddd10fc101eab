#pragma once

#include "base/result.hpp"
#include "state/frame_pacing.hpp"

namespace kestrune {

struct State;

/// Handles events and runs frames until the user quits: at the configured rate while anything moves, and otherwise
/// only when an event comes or a delay ends, never while the window is minimised.
Result<> run_event_loop(State& state);

/// Whether the next frame can wait, and for what.
FrameDemand frame_demand(const State& state, Instant now);

}  // namespace kestrune
