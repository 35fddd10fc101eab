#pragma once

#include <string_view>

#include "framework/interaction.hpp"
#include "gui/window_widening.hpp"

// Where drawers and panels sit and how they slide. Each function is called once a frame, open or not, and runs its body
// only while something of it shows. A drawer's body gets a column 240 points wide and 32 less high than the drawer.

namespace kestrune {

enum class DrawerStyle : std::uint8_t { Hidden, Floating, Docked };

/// How the right-hand drawers are placed in one frame.
struct RightDock {
    DrawerStyle style = DrawerStyle::Hidden;
    /// The screen without the room that the window has grown by.
    ui::Rect free_area;
    /// The largest slide value among the docked drawers so far.
    float progress = 0;
};

/// Also fills the room that the window has grown by.
RightDock begin_right_dock(const WindowWidening& widening);

/// Returns the right edge of what shows of the drawer, or 0.
float left_drawer(std::string_view name, bool open, ui::Body body);
void right_drawer(RightDock& dock, std::string_view name, bool open, ui::Body body);

/// Rises from the bottom edge, right of the rail and of `left_edge`, where a left drawer ends, which would otherwise
/// cover it. The body's column is as high as the panel is at that moment.
void log_panel(const ui::Rect& free_area, float left_edge, bool open, ui::Body body);

/// A pill near the bottom edge, whose body is a row. In a narrow window the row wraps and the pill grows upwards;
/// `content_height` carries that from one frame to the next.
void animation_panel(const ui::Rect& free_area, bool open, bool has_clips, float& content_height, ui::Body body);

}  // namespace kestrune
