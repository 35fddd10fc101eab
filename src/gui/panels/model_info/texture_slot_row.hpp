#pragma once

#include <string_view>
#include <unordered_map>

#include "framework/pending.hpp"
#include "framework/texture.hpp"
#include "scene/texture_preview.hpp"

namespace kestrune::model_info {

/// The pictures of one texture. The large one is made on a worker when the thumbnail is first hovered.
struct PreviewSlot {
    ui::Texture thumbnail;
    ui::Texture large;
    std::optional<Pending<Image>> loader;
};

/// Valid as long as the model whose previews it names.
using PreviewSlots = std::unordered_map<const TexturePreview*, PreviewSlot>;

struct TextureSlotRow {
    /// Names the thumbnail's widget.
    std::string_view slot_key;
    std::string_view label;
    /// Without one, a checkerboard stands in.
    const TexturePreview* preview = nullptr;
    bool enabled = true;
    bool missing = false;
};

/// A thumbnail, a label and a mark. Returns whether the thumbnail was clicked, which that of a missing texture cannot
/// be.
bool texture_slot_row(const TextureSlotRow& row, PreviewSlots& previews);

}  // namespace kestrune::model_info
