#pragma once

#include "gui/panels/model_info/hierarchy_section.hpp"
#include "gui/panels/model_info/material_section.hpp"

namespace kestrune {

struct GuiState;

/// What the model info panel remembers.
struct ModelInfoView {
    /// Of the model that the tree's rows and the previews were made from.
    std::uint64_t model_revision = 0;
    model_info::HierarchyView hierarchy;
    model_info::MaterialView materials;
    bool model_heading_hovered = false;
    bool clip_list_expanded = false;
};

/// What the loaded model is made of. Needs a `ModelInspection`.
void show_model_info_panel(GuiState& gui);

}  // namespace kestrune
