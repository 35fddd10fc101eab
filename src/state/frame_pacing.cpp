/*
 * Decides when the next frame is due and how much time it covers. `FramePacing` carries the last
 * frame's instant from call to call, and the settling frames, which input refills and each begun
 * frame uses up by one.
 */
#include "state/frame_pacing.hpp"

#include <algorithm>
#include <utility>

namespace kestrune {
namespace {

constexpr int frames_after_input = 2;
/// The step after a rest when the rate is not capped.
constexpr Clock::duration usual_step = std::chrono::microseconds(16'667);

}  // namespace

FramePacing start_frame_pacing(std::uint32_t target_fps, Instant now) {
    const auto interval = target_fps == 0
                              ? Clock::duration::zero()
                              : std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / target_fps;
    // The first frame is due at once.
    return {.interval = interval, .last_frame = now - interval, .settling_frames = frames_after_input};
}

std::optional<Instant> next_frame_due(const FramePacing& pacing, const FrameDemand& demand) {
    // With an interval of zero this is the last frame's own instant, so the wait is over at once.
    if (demand.moving || pacing.settling_frames > 0) return pacing.last_frame + pacing.interval;
    if (demand.timer) return pacing.last_frame + std::max(*demand.timer, pacing.interval);
    return std::nullopt;
}

void note_input(FramePacing& pacing) { pacing.settling_frames = frames_after_input; }

FrameTime begin_paced_frame(FramePacing& pacing, Instant now, bool after_rest) {
    const auto gap = std::max(now - std::exchange(pacing.last_frame, now), Clock::duration::zero());
    pacing.settling_frames = std::max(pacing.settling_frames - 1, 0);
    if (!after_rest) return {.step = Seconds(gap)};
    // At 60 frames a second, a rest of 500 ms gives a step of about 16.7 ms and 483.3 ms rested; a
    // gap below the interval is all step.
    const auto step = std::min(pacing.interval > Clock::duration::zero() ? pacing.interval : usual_step, gap);
    return {.step = Seconds(step), .rested = Seconds(gap - step)};
}

}  // namespace kestrune
