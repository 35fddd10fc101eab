/*
 * Turns the slide of the right-hand drawers into requests to resize the window, with
 * `WindowWidening` as the memory between frames. `observe_window_width` runs first and compares
 * the reported size with what was asked; `follow_right_drawers` then stores the new progress and
 * returns the next request. Opening leads from `Idle` to `Widened` or `GaveUp`, by way of
 * `Restoring` if the window is maximised, and closing leads back to `Idle`. `base_width` is what
 * the sums start from, so a wrong value there would leave the window at the wrong size.
 */
#include "gui/window_widening.hpp"

#include <algorithm>

#include "base/math.hpp"
#include "framework/motion.hpp"

namespace kestrune {
namespace {

/// How many frames the window may take to do as it is asked.
constexpr int patience = 30;
/// Window systems round sizes by up to this many pixels.
constexpr std::int64_t slack = 2;
// A little below 1, so that a slide which ends just short of it through rounding still counts as
// open.
constexpr float fully_open = 0.999f;

WidthRequest resize_to(std::uint64_t width, const WindowMetrics& window) {
    if (width == window.width) return {};
    return {WidthRequest::Kind::Resize, saturating_u32(width)};
}

// Halfway through the slide the easing gives 0.875, so a 260 pixel drawer adds 227.5, rounded to
// 228, and a base of 1000 asks for 1228.
WidthRequest follow_slide(const WindowWidening& widening, const WindowMetrics& window) {
    const float growth =
        ui::ease_out_cubic(widening.width_progress) * static_cast<float>(drawer_width_px(window.scale_factor));
    return resize_to(widening.base_width + saturating_cast<std::uint64_t>(std::round(growth)), window);
}

// Clears the retry and settle counts and `width_reached`, which belong to the phase being left.
// The progress is carried over, because the slide goes on across phases.
void enter(WindowWidening& widening, WidthPhase phase, std::uint32_t base_width) {
    widening = {.width_phase = phase, .base_width = base_width, .width_progress = widening.width_progress};
}

/// Some window systems would let the window outgrow its monitor, and the drawer would open where nobody can see it.
void widen_if_it_fits(WindowWidening& widening, const WindowMetrics& window) {
    // Summed in 64 bits so it cannot wrap. On a 1920 pixel monitor with a 260 pixel drawer, a
    // window of 1660 just fits and one of 1661 does not.
    const bool fits = std::uint64_t{window.width} + drawer_width_px(window.scale_factor) <= window.monitor_width;
    enter(widening, fits ? WidthPhase::Widened : WidthPhase::GaveUp, window.width);
}

void observe_restoring(WindowWidening& widening, const WindowMetrics& window) {
    // The new size may be reported a frame or two after the new state.
    const bool size_known = widening.width_retries > 1 || window.width + slack < widening.base_width;
    if (!window.maximized && size_known)
        widen_if_it_fits(widening, window);
    else if (++widening.width_retries > patience)
        enter(widening, WidthPhase::GaveUp, widening.base_width);
}

WidthRequest observe_widened(WindowWidening& widening, const WindowMetrics& window) {
    const std::int64_t width = window.width, growth = drawer_width_px(window.scale_factor);
    const std::int64_t target = widening.base_width + growth;
    const bool is_open = widening.width_progress >= fully_open;
    // Once reached, this stays set while the drawer is fully open, so a window the user then
    // narrows does not count as falling short. It is cleared as soon as the slide leaves the open
    // end.
    widening.width_reached = is_open && (widening.width_reached || width + slack >= target);

    // With a base of 1000 and a 260 pixel drawer, a user who drags the window from 1260 to 1400
    // moves the base to 1140, and closing the drawer returns there.
    if (widening.width_reached && width != 0 && std::abs(width - target) > slack)
        widening.base_width = static_cast<std::uint32_t>(std::max<std::int64_t>(width - growth, 1));

    // Catches a window that ignores requests before the slide is over: past half progress it
    // should be well beyond its base.
    const bool has_not_grown = widening.width_progress > 0.5f && width <= widening.base_width + slack;
    const bool falls_short = !widening.width_reached && (is_open || has_not_grown);
    widening.settle_frames = falls_short ? widening.settle_frames + 1 : 0;
    if (widening.settle_frames < patience) return {};
    enter(widening, WidthPhase::GaveUp, widening.base_width);
    // Takes back whatever part of the growth the window did make, as the drawer will float from
    // now on.
    return resize_to(widening.base_width, window);
}

WidthRequest make_room(WindowWidening& widening, const WindowMetrics& window) {
    if (widening.width_phase == WidthPhase::Idle && window.maximized) {
        enter(widening, WidthPhase::Restoring, window.width);
        return {WidthRequest::Kind::LeaveMaximized};
    }
    if (widening.width_phase == WidthPhase::Idle) widen_if_it_fits(widening, window);
    return widening.width_phase == WidthPhase::Widened ? follow_slide(widening, window) : WidthRequest{};
}

WidthRequest give_room_back(WindowWidening& widening, const WindowMetrics& window) {
    const bool shrinks = widening.width_phase == WidthPhase::Widened && !window.maximized;
    // `shrinks` is worked out before the phase changes, and `enter` keeps base and progress, so
    // the last frame of the slide still asks for exactly `base_width`.
    if (!shrinks || widening.width_progress <= 0) enter(widening, WidthPhase::Idle, widening.base_width);
    return shrinks ? follow_slide(widening, window) : WidthRequest{};
}

}  // namespace

// A scale of 1.5 gives 390. Zero, negative and non-finite scales count as 1, and the result is at
// least 1.
std::uint32_t drawer_width_px(float scale_factor) {
    if (!std::isfinite(scale_factor) || scale_factor <= 0) scale_factor = 1;
    return std::max(saturating_cast<std::uint32_t>(std::round(scale_factor * drawer_width)), 1u);
}

WidthRequest observe_window_width(WindowWidening& widening, const WindowMetrics& window) {
    if (window.minimized) return {};
    if (widening.width_phase == WidthPhase::Widened) return observe_widened(widening, window);
    if (widening.width_phase == WidthPhase::Restoring) observe_restoring(widening, window);
    return {};
}

WidthRequest follow_right_drawers(WindowWidening& widening, const WindowMetrics& window, bool any_open,
                                  float progress) {
    if (window.minimized) return {};
    // Behind the splash the window is widened already, and it must not jump back when the sidebar starts to slide.
    const bool holds_width = any_open && widening.width_phase == WidthPhase::Widened;
    // While a drawer holds the window wide, progress can rise but not fall: at 1, a new slide
    // starting from 0.2 leaves it at 1.
    widening.width_progress = std::clamp(progress, holds_width ? widening.width_progress : 0.0f, 1.0f);
    // A width of 0 must not be taken as the base.
    if (window.width == 0) return {};
    return any_open ? make_room(widening, window) : give_room_back(widening, window);
}

}  // namespace kestrune
