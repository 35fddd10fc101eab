#pragma once

#include <cstdint>

namespace kestrune {

enum class DrawerKind : std::uint8_t {
    Library,
    Generate,
    Settings,
    Feedback,
    View,
    Lighting,
    ModelInfo,
    Sidebar,
    Animation,
    Log
};

/// Each is true while its panel is open or sliding open.
struct DrawerFlags {
    bool library_drawer_open = false;
    bool generate_drawer_open = false;
    bool settings_drawer_open = false;
    bool feedback_drawer_open = false;
    bool view_drawer_open = false;
    bool lighting_drawer_open = false;
    bool model_info_open = false;
    bool sidebar_open = true;
    bool animation_panel_open = false;
    bool log_panel_open = false;
    /// A window of its own, which closes nothing else.
    bool uv_editor_open = false;

    bool& flag(DrawerKind kind);

    bool operator==(const DrawerFlags&) const = default;
};

/// Opens one panel and closes those that would be in its way. The sidebar is in nobody's.
void open_drawer(DrawerFlags& drawers, DrawerKind kind);
void toggle_drawer(DrawerFlags& drawers, DrawerKind kind);
/// Raises the log panel under the drawers and leaves them as they are, so that a failure never takes away the work
/// that led to it.
void show_log_panel(DrawerFlags& drawers);

bool any_right_drawer_open(const DrawerFlags& drawers);
void close_right_drawers(DrawerFlags& drawers);

}  // namespace kestrune
