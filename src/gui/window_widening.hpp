#pragma once

#include <cstdint>

// A right-hand drawer docks beside the viewport: the window grows by the drawer's width as it slides in, and shrinks
// again as it leaves. Where the window cannot grow, the drawers float over the viewport instead.

namespace kestrune {

/// In points.
inline constexpr float drawer_width = 260;

/// What the window reports, in physical pixels.
struct WindowMetrics {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale_factor = 1;
    bool minimized = false;
    bool maximized = false;
    std::uint32_t monitor_width = UINT32_MAX;
};

enum class WidthPhase : std::uint8_t {
    Idle,
    /// Waiting for the window to leave the maximised state.
    Restoring,
    Widened,
    /// Until all right-hand drawers have closed.
    GaveUp,
};

struct WindowWidening {
    WidthPhase width_phase = WidthPhase::Idle;
    /// Frames spent in `Restoring`.
    int width_retries = 0;
    /// Of the window without the drawers, in physical pixels.
    std::uint32_t base_width = 0;
    float width_progress = 0;
    /// Frames in a row in which the window fell short of what was asked.
    int settle_frames = 0;
    /// The window has had its full width, so any other width is now the user's choice.
    bool width_reached = false;
};

struct WidthRequest {
    enum class Kind : std::uint8_t { Nothing, LeaveMaximized, Resize };

    Kind kind = Kind::Nothing;
    /// In physical pixels, and never the width that the window has.
    std::uint32_t width = 0;

    bool operator==(const WidthRequest&) const = default;
};

std::uint32_t drawer_width_px(float scale_factor);

/// Before the frame: notices what the window, or the user, made of the last requests.
WidthRequest observe_window_width(WindowWidening& widening, const WindowMetrics& window);

/// After the frame: follows the docked drawers' slide value, `progress`.
WidthRequest follow_right_drawers(WindowWidening& widening, const WindowMetrics& window, bool any_open, float progress);

}  // namespace kestrune
