#pragma once

namespace kestrune {

struct State;

/// Once a frame, before the interface: passes models from the worker to the renderer, and pictures from the renderer
/// to the cache and the cards.
void advance_thumbnails(State& state);

}  // namespace kestrune
