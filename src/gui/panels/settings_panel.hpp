#pragma once

#include <optional>
#include <string>

#include "framework/pending.hpp"

namespace kestrune {

struct GuiState;

/// What was found of Blender.
struct BlenderSectionState {
    /// Empty when there is none.
    std::string path;
    bool valid = false;
};

struct SettingsView {
    /// Looked up when it is first shown, and again after the user has picked one.
    std::optional<BlenderSectionState> blender;
    std::optional<Pending<bool>> blender_picker;
};

/// Language, Blender and updates, under their header.
void show_settings_drawer(GuiState& gui);

}  // namespace kestrune
