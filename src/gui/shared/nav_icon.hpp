#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "framework/interaction.hpp"
#include "framework/texture.hpp"
#include "framework/theme.hpp"

namespace kestrune {

enum class NavIcon : std::uint8_t {
    File,
    Mesh,
    Hierarchy,
    Settings,
    MessageSquare,
    Eye,
    Sun,
    Animation,
    Play,
    Pause,
    Repeat,
    Skeleton,
    RestPose,
    Close,
    Info,
    Sparkles,
    ChevronDown,
    ChevronUp,
    Wrench,
    ScanSearch,
    Download,
    Update,
    SidebarRight,
    Blender,
    Logs,
};

/// A white glyph on a transparent ground, 96 pixels square.
ui::Texture nav_icon_texture(NavIcon icon);

/// How an icon button is tinted: with the accent, with the strong grey, or pulsing between the two greys.
enum class NavIconStyle : std::uint8_t { Plain, Rail, Pulse };

ui::Color nav_icon_tint(NavIconStyle style, bool selected, bool hovered);

/// The side of the icon in a button of `button_size`.
float nav_icon_side(float button_size);

/// A square button that shows only its icon. Returns whether it was clicked.
bool nav_icon_widget(std::string_view id, std::string_view tooltip, bool selected, NavIconStyle style,
                     const ui::Texture& icon, float size);

/// The icon button of panels and headers.
bool icon_button(std::string_view id, NavIcon icon, std::string_view tooltip, bool selected, float size);

struct NavButtonOptions {
    /// With the standard button background.
    bool framed = true;
    ui::Corners corner_radii = 4;
    float size = 28;
    bool selected = false;
    bool enabled = true;
};

/// A button of the animation controls, named like its icon's file. Outline icons are drawn bolder, to match the solid
/// play and pause.
ui::Response nav_icon_button(std::string_view tooltip, NavIcon icon, const NavButtonOptions& options = {});

/// The box of an icon's pixels that are not fully transparent; empty when there are none.
ui::Rect visible_pixels(const ui::Texture& icon);

}  // namespace kestrune
