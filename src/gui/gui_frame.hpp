#pragma once

#include "base/function.hpp"
#include "gui/gui_state.hpp"

namespace kestrune {

struct GuiFrameInput {
    /// Seconds that moving things advance by since the last frame.
    float delta_time = 0;
    /// Seconds that the window waited for input beyond that, which only the clock counts.
    float rested = 0;
    /// The camera's, in radians.
    float yaw = 0, pitch = 0;
};

/// One frame of the interface without a window or a GPU: shows the rail, drawers and panels, handles what they ask for,
/// collects finished jobs and sets `viewport_rect`. What it wants of the window goes to `request`.
ui::FrameOutput build_gui_frame(GuiState& gui, const GuiFrameInput& input, const WindowMetrics& window,
                                FunctionRef<void(WidthRequest)> request);

/// The largest that the splash may be on this screen, centred and in its own proportions.
ui::Rect splash_rect(const ui::Rect& screen, Vec2 image_size);

}  // namespace kestrune
