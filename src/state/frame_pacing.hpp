#pragma once

#include <cstdint>
#include <optional>

#include "base/time.hpp"

// Frames come at the configured rate while anything moves. A window at rest waits for the next event, or for a delay
// that will show something new, instead of drawing the same picture again.

namespace kestrune {

/// What the application needs of the next frame, as it stands after the last one.
struct FrameDemand {
    /// Something moves, or a worker's result is to come: draw at the frame rate.
    bool moving = false;
    /// A delay that ends after this long shows something new, such as a tooltip.
    std::optional<Clock::duration> timer;
};

struct FramePacing {
    /// Zero: as often as the device draws.
    Clock::duration interval{};
    Instant last_frame;
    /// Frames still owed to the last input: the interface shows some effects of an event a frame later, as a release
    /// ends a press in the frame after it.
    int settling_frames = 0;
};

/// What a frame is given of the time since the last one.
struct FrameTime {
    /// What moving things advance by.
    Seconds step{0};
    /// Time spent at rest beyond `step`, waiting for input: clocks count it, nothing moves by it.
    Seconds rested{0};
};

FramePacing start_frame_pacing(std::uint32_t target_fps, Instant now);

/// When the next frame is due; nothing means at the next event.
std::optional<Instant> next_frame_due(const FramePacing& pacing, const FrameDemand& demand);

/// For every batch of events.
void note_input(FramePacing& pacing);

/// Begins the frame at `now`. The first frame after a rest steps as far as one frame after another would, so that what
/// the input sets moving starts as smoothly as it does in a window that never rests.
FrameTime begin_paced_frame(FramePacing& pacing, Instant now, bool after_rest);

}  // namespace kestrune
