/*
 * Keeps the open flags of the drawers consistent. Opening a panel clears the flags of every group
 * that it belongs to and then sets its own, while closing one touches no other flag. The flags are
 * the only state.
 */
#include "gui/drawers.hpp"

#include <algorithm>
#include <span>

namespace kestrune {
namespace {

using enum DrawerKind;

// `Animation` and `Log` are in both groups, so opening either closes all the others listed here.
// Opening `Library` closes the rest of the left group, but leaves `View` or `Lighting` open.
constexpr DrawerKind left_group[] = {Library, Generate, Settings, Feedback, Animation, Log};
constexpr DrawerKind right_group[] = {View, Lighting, ModelInfo, Animation, Log};
constexpr std::span<const DrawerKind> drawer_exclusion_groups[] = {left_group, right_group};

}  // namespace

bool& DrawerFlags::flag(DrawerKind kind) {
    switch (kind) {
        case Library: return library_drawer_open;
        case Generate: return generate_drawer_open;
        case Settings: return settings_drawer_open;
        case Feedback: return feedback_drawer_open;
        case View: return view_drawer_open;
        case Lighting: return lighting_drawer_open;
        case ModelInfo: return model_info_open;
        case Sidebar: return sidebar_open;
        case Animation: return animation_panel_open;
        case Log: break;
    }
    return log_panel_open;
}

void open_drawer(DrawerFlags& drawers, DrawerKind kind) {
    for (const auto group : drawer_exclusion_groups) {
        if (std::ranges::find(group, kind) == group.end()) continue;
        // This clears `kind` as well, so its own flag has to be set after the loop.
        for (const auto member : group) drawers.flag(member) = false;
    }
    drawers.flag(kind) = true;
}

void toggle_drawer(DrawerFlags& drawers, DrawerKind kind) {
    if (drawers.flag(kind))
        drawers.flag(kind) = false;
    else
        open_drawer(drawers, kind);
}

void show_log_panel(DrawerFlags& drawers) { drawers.log_panel_open = true; }

bool any_right_drawer_open(const DrawerFlags& drawers) {
    return drawers.view_drawer_open || drawers.lighting_drawer_open || drawers.model_info_open || drawers.sidebar_open;
}

void close_right_drawers(DrawerFlags& drawers) {
    // Names the sidebar itself, since no exclusion group would close it.
    for (const auto kind : {View, Lighting, ModelInfo, Sidebar}) drawers.flag(kind) = false;
}

}  // namespace kestrune
