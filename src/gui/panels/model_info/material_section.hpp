#pragma once

#include "gui/model_view.hpp"
#include "gui/panels/model_info/texture_slot_row.hpp"
#include "gui/ui_action.hpp"

namespace kestrune::model_info {

struct MaterialView {
    /// Index into `ModelInspection::materials`.
    std::size_t selected_material = 0;
    PreviewSlots previews;
};

/// One material at a time, with its texture slots. With a `jump_target`, a material slot, it turns to that material and
/// scrolls into view.
void show_material_section(MaterialView& view, const ModelView& model, std::optional<std::size_t> jump_target,
                           UiActions& actions);

}  // namespace kestrune::model_info
