/*
 * Draws one texture slot as a small clickable cell, a label and a mark, with a large picture
 * beside the pointer while the cell is hovered. The textures are made when they are first needed
 * and kept in the caller's `PreviewSlots`, so later calls only paint them. The thumbnail is made
 * during the call itself, the large picture by a worker whose result is picked up on a later
 * hover. A slot without a preview gets a checkerboard and touches no cache.
 */
#include "gui/panels/model_info/texture_slot_row.hpp"

#include <fmt/core.h>

#include "gui/panels/model_info/rows.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune::model_info {
namespace {

constexpr float cell_side = 20, cell_radius = 6, cell_gap = 4;
constexpr float large_preview_side = 256, large_preview_gap = 16;
constexpr ui::Themed cell_fill{{75, 75, 75, 18}, {0, 0, 0, 8}};

// Scales with the proportions kept: 512 by 256 with a side of 20 becomes 20 by 10. The lower bound
// of 1 avoids a division by zero for an empty texture.
Vec2 with_longer_side(Vec2 size, float side) { return size * (side / std::max({size.x, size.y, 1.0f})); }

ui::Response clickable_cell(std::string_view name) {
    return ui::widget(name, Vec2(cell_side)).cursor(ui::Cursor::PointingHand);
}

ui::Response checker_placeholder(std::string_view name) {
    constexpr int count = 4, last = count - 1;
    constexpr float side = cell_side / count;
    const auto cell = clickable_cell(name);
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < count; ++x) {
            // Only the outer corners of the four corner squares are rounded, so that the 4 by 4
            // squares of side 5 together look like one rounded cell.
            const auto radius = [&](int corner_x, int corner_y) { return x == corner_x && y == corner_y ? side : 0; };
            ui::paint_rect(ui::Rect::from_size(cell.rect.min + side * Vec2(x, y), Vec2(side)),
                           {radius(0, 0), radius(last, 0), radius(last, last), radius(0, last)},
                           (x + y) % 2 == 0 ? cell_fill : ui::secondary_text);
        }
    }
    return cell;
}

/// The thumbnail stands in while the worker is busy, and for good when it has failed.
const ui::Texture& large_texture(const TexturePreview& preview, PreviewSlot& slot) {
    if (!slot.large && preview.has_large_preview()) {
        // The worker gets its own copy of `source`, as it may still run after this call has
        // returned.
        spawn_pending(slot.loader,
                      [source = preview.source] { return sample_texture(*source, large_texture_preview_size); });
        if (const auto image = collect_pending(slot.loader); image && !image->pixels.empty()) {
            slot.large = ui::Texture(*image);
        }
    }
    // No loader at this point means that it failed or that there is no large preview. Storing the
    // thumbnail as the large picture ends the attempts, because `large` is then set.
    if (!slot.large && !slot.loader) slot.large = slot.thumbnail;
    return slot.large ? slot.large : slot.thumbnail;
}

/// To the left of the pointer, where it does not cover the rows.
void show_large_preview(const TexturePreview& preview, const ui::Texture& texture, Vec2 pointer) {
    // The right edge is pinned, so the area grows to the left: with the pointer at x = 500 it ends
    // at 484.
    const ui::Placement placement{.position = pointer - Vec2(large_preview_gap, 0), .pivot = ui::anchor::right};
    ui::fitted_area("texture_preview", ui::Layer::Overlay, placement, ui::popup_frame(), [&] {
        // The caption gives the size noted in the preview, not that of the texture drawn, which
        // may be a reduced one.
        image_tile({.texture = texture,
                    .size = with_longer_side(texture.size(), large_preview_side),
                    .top_caption = preview.label,
                    .corner_caption = fmt::format("{}×{}", preview.width, preview.height)});
    });
}

ui::Response texture_thumbnail_cell(std::string_view name, const TexturePreview& preview, PreviewSlot& slot) {
    // Has to come before the picture's rectangle, which is worked out from the thumbnail's size.
    if (!slot.thumbnail && preview.source) slot.thumbnail = ui::Texture(texture_thumbnail(*preview.source));
    const auto cell = clickable_cell(name);
    const auto picture = ui::Rect::centered(cell.rect.center(), with_longer_side(slot.thumbnail.size(), cell_side));
    ui::paint_rect(cell.rect, cell_radius, cell_fill);
    ui::paint_image(slot.thumbnail, picture, ui::white, cell_radius);
    // Without an outline, a white or a black texture would vanish on the drawer.
    ui::stroke_rect(cell.rect, cell_radius, {1, cell.hovered || cell.focused ? ui::accent() : field_outline});

    if (const auto pointer = ui::input().pointer; pointer && cell.hovered)
        show_large_preview(preview, large_texture(preview, slot), *pointer);
    return cell;
}

ui::Response slot_cell(const TextureSlotRow& row, PreviewSlots& previews) {
    if (!row.preview) return checker_placeholder(row.slot_key);
    // The lookup adds an empty slot on first use. The key is the preview's address, so the entries
    // must be dropped before a new model can reuse it.
    return texture_thumbnail_cell(row.slot_key, *row.preview, previews[row.preview]);
}

}  // namespace

bool texture_slot_row(const TextureSlotRow& row, PreviewSlots& previews) {
    // A preview outweighs the missing flag: a slot that has both is drawn as a normal, clickable
    // row.
    const bool missing = row.missing && !row.preview;
    bool clicked = false;
    ui::split_row(
        [&] {
            ui::set_spacing_x(cell_gap);
            ui::enabled_if(!missing, [&] { clicked = slot_cell(row, previews).clicked; });
            color_label(row.label, row.enabled && !missing ? std::nullopt : std::optional(ui::visuals().weak_text));
        },
        [&] {
            if (missing)
                color_label(tr("model_info.tex_missing"), error_text);
            else
                switch_mark(row.enabled);
        });
    return clicked;
}

}  // namespace kestrune::model_info
