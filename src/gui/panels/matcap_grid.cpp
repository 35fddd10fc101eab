/*
 * Lays out the matcaps in rows of four and returns the one clicked during the call; storing the
 * choice is left to the caller. The cell width is worked out once, and each swatch derives its
 * disc, ring and label from it. A matcap's enum value ties the parts together, as it gives the
 * place in the grid, the label's key and the name of the texture.
 */
#include "gui/panels/matcap_grid.hpp"

#include <fmt/core.h>

#include "gui/shared/dropdown.hpp"
#include "gui/shared/widgets.hpp"
#include "render/artwork.hpp"

namespace kestrune {
namespace {

constexpr std::size_t column_count = 4;
constexpr float gap = 8, narrowest_cell = 24;
constexpr float disc_padding = 3, ring_offset = 2, label_height = 18, label_size = 9.5f;
constexpr ui::Color disc_outline{0, 0, 0, 60};
constexpr ui::Themed hover_ring{{215, 215, 215, 60}, {0, 0, 0, 90}};

// Looked up by the value of `Matcap`, so the keys have to follow the order of the enum.
constexpr std::string_view label_keys[matcap_count] = {"view_panel.matcap_plaster",      "view_panel.matcap_clay",
                                                       "view_panel.matcap_hard_surface", "view_panel.matcap_ceramic",
                                                       "view_panel.matcap_metal",        "view_panel.matcap_toon",
                                                       "view_panel.matcap_brass",        "view_panel.matcap_red_wax"};

bool matcap_swatch(Matcap matcap, float width, bool selected) {
    const auto index = static_cast<std::size_t>(matcap);
    const auto label = tr(label_keys[index]);
    // A cell 60 wide gets a radius of 22, rounded down from 22.5, and a disc area 50 high. The
    // padding makes room for the ring, which is drawn outside the disc.
    const float radius = std::floor(width * 0.375f), disc_height = 2 * (radius + disc_padding);
    const auto swatch = ui::widget(label, {width, disc_height + label_height}).tooltip(label);
    const Vec2 top = swatch.rect.at(ui::anchor::top), center = top + Vec2(0, disc_height / 2);

    const auto texture = ui::icon_texture(fmt::format("matcap_preview_{}", index), matcap_bytes(matcap));
    // A corner radius of half the side turns the square picture into a disc.
    ui::paint_image(texture, ui::Rect::centered(center, Vec2(2 * radius)), ui::white, radius);
    ui::paint_circle(center, radius, ui::transparent, {1, disc_outline});

    const float hover = ui::animate_bool(swatch.id, swatch.hovered);
    const auto ring = selected ? ui::Stroke{1.5f, ui::accent()} : ui::Stroke{1, ui::faded(hover_ring, hover)};
    ui::paint_circle(center, radius + ring_offset, ui::transparent, ring);

    // The label may reach half a gap past the cell on either side, so a cell of 60 gives it 68.
    // Just the font size is taken from this result.
    const float text_size = truncate_to_width(label, false, width + gap, label_size).size;
    ui::paint_text(top + Vec2(0, disc_height + label_height / 2), ui::anchor::center, label,
                   {.size = text_size, .color = accent_if(selected), .max_width = width + gap});
    return swatch.clicked;
}

}  // namespace

std::optional<Matcap> matcap_grid(std::optional<Matcap> selected) {
    const float shared_width = ui::available_width() - (column_count - 1) * gap;
    // Four cells have three gaps between them: 300 points leave 276, or 69 for each. Once the
    // cells would fall below 24 they stop shrinking, and the row becomes wider than the panel.
    const float width = std::max(std::floor(shared_width / column_count), narrowest_cell);
    std::optional<Matcap> clicked;
    ui::column([&] {
        ui::set_spacing(Vec2(gap));
        for (std::size_t first = 0; first < matcap_count; first += column_count) {
            ui::row([&] {
                // Rows are always filled to the end, which relies on `matcap_count` being a
                // multiple of `column_count`.
                for (auto index = first; index < first + column_count; ++index) {
                    const auto matcap = static_cast<Matcap>(index);
                    // An empty `selected` equals no matcap, and then no swatch has the accent
                    // ring.
                    if (matcap_swatch(matcap, width, matcap == selected)) clicked = matcap;
                }
            });
        }
    });
    return clicked;
}

}  // namespace kestrune
