#pragma once

#include "framework/texture.hpp"
#include "gui/model_view.hpp"
#include "gui/panels/uv_wireframe.hpp"

namespace kestrune {

/// What the UV editor remembers of one model.
struct UvEditorView {
    std::uint64_t model_revision = 0;
    /// Built when the editor first shows the model.
    std::optional<UvLayout> layout;
    float zoom = 1;
    /// In points.
    Vec2 pan{0};

    /// The edges as they were last drawn; they are drawn again only when the placement changes.
    ui::Texture wireframe;
    UvPlacement wireframe_placement;
};

/// The model's texture coordinates over a checkerboard, in all the room that is left. The wheel zooms and a drag pans.
void show_uv_editor_panel(UvEditorView& view, const ModelView& model);

}  // namespace kestrune
