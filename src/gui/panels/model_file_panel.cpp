/*
 * Draws the library's cards and sorts what the pointer does to them into three places. Opening,
 * revealing and sending a file are queued in `panel.actions`; a rename or a pending deletion is
 * noted in `panel.view`; a selection or a change of tags is returned in `CardRequests`. Each card
 * is described by a `Card` record built for the call, which the painting, the content and the
 * menus share. Animations and popups are keyed by an id made from the file path, which is what
 * carries them from one frame to the next.
 */
#include "gui/panels/model_file_panel.hpp"

#include <algorithm>

#include "base/path.hpp"
#include "base/text.hpp"
#include "gui/panels/card_thumbnail.hpp"
#include "gui/panels/library_dialogs.hpp"
#include "gui/shared/list_card.hpp"
#include "gui/shared/widgets.hpp"
#include "render/thumbnail.hpp"

namespace kestrune {
namespace {

constexpr const ThumbnailView& look = current_thumbnail_view;
constexpr float card_gap = 6;
constexpr float card_corner_radius = 12;
constexpr float fade_time = 0.15f;
/// A pale ground swallows more of a faded picture.
constexpr float light_theme_opacity_gain = 1.15f;

constexpr ui::Themed card_fill{{21, 21, 21, 230}, ui::white};
constexpr ui::Themed card_hover_fill{{33, 33, 33, 204}, ui::gray(250)};
constexpr ui::Themed card_stroke{ui::gray(38), {219, 219, 219, 230}};
constexpr ui::Themed card_hover_stroke{ui::gray(64), ui::gray(212)};

// Lives no longer than one call of `show_card`: the entry and the picture are held by reference,
// not copied.
struct Card {
    const ModelLibraryEntry& entry;
    /// Follows the entry when the list is sorted anew.
    ui::Id id;
    bool is_open;
    bool is_selected;
    const ui::Texture& picture;
};

CardPicture animated_picture(const Card& card, bool hovered) {
    // Hovering outranks being selected or open, which in turn outranks the plain look.
    const float opacity = hovered                            ? look.hover_opacity
                          : card.is_selected || card.is_open ? look.selected_opacity
                                                             : look.opacity;
    // The gain can push the opacity past full, so it is capped: 0.9 on a light ground would be
    // 1.035 and becomes 1.
    const float themed_opacity = std::min(opacity * (ui::visuals().dark_mode ? 1 : light_theme_opacity_gain), 1.0f);
    // Heads for 0 as long as there is no picture and for 1 once there is, so a thumbnail that
    // arrives late fades in and does not pop up.
    const float fade_in = ui::animate_bool(ui::make_id(card.id, "fade_in"), bool(card.picture), fade_time);
    return {.texture = card.picture,
            .alpha = fade_in * ui::animate_value(ui::make_id(card.id, "opacity"), themed_opacity),
            .zoom = ui::animate_value(ui::make_id(card.id, "zoom"), hovered ? look.hover_zoom : 1)};
}

void paint_card(const Card& card, const ui::Rect& rect, bool hovered) {
    const auto stroke =
        card.is_open ? ui::Stroke{1.5f, ui::accent()} : ui::Stroke{1, hovered ? card_hover_stroke : card_stroke};
    ui::paint_rect(rect, card_corner_radius, hovered ? card_hover_fill : card_fill, stroke);
    // The picture lies inside the outline and needs a smaller corner radius to run parallel to it:
    // with the 1.5 stroke of an open card, 12 becomes 10.5.
    paint_card_thumbnail(animated_picture(card, hovered), rect.shrunk(stroke.width), card_corner_radius - stroke.width);
}

TagChipEvents show_card_content(const Card& card) {
    list_card_title(card.entry.display_name, card.picture ? look.card_height : 0);
    const auto format = to_ascii_upper(file_extension(card.entry.file_path).value_or(""));
    // The leading chip is a view into `format`, which therefore has to stay alive during this
    // call. A path without an extension gets no such chip.
    return list_card_tags({.leading = format.empty() ? std::nullopt : std::optional<std::string_view>(format),
                           .tags = card.entry.tags,
                           .removable = true,
                           .show_add_button = true});
}

/// The outline is given on a grid of 24 units, and drawn 14 points tall.
void paint_trash_can(Vec2 center, ui::Color color) {
    constexpr float unit = 14.0f / 24;
    const auto stroke = [&](std::vector<Vec2> points) {
        // The points are offsets from the centre. One unit is 14/24 of a point, so the lid, which
        // runs from -9 to 9, comes out 10.5 points wide.
        for (auto& point : points) point = center + point * unit;
        ui::paint_polyline(points, {2 * unit, color});
    };
    stroke({{-9, -6}, {9, -6}});
    stroke({{-7, -6}, {-7, 8}, {-5, 10}, {5, 10}, {7, 8}, {7, -6}});
    stroke({{-4, -6}, {-4, -8}, {-2, -10}, {2, -10}, {4, -8}, {4, -6}});
    stroke({{-2, -1}, {-2, 5}});
    stroke({{2, -1}, {2, 5}});
}

void paint_delete_button(const ui::Rect& rect, bool hovered, float visibility) {
    constexpr ui::Themed outline{{57, 57, 57, 204}, {219, 219, 219, 230}};
    constexpr ui::Themed hover_outline{{99, 36, 32, 115}, {86, 25, 20, 115}};
    ui::paint_rect(rect, 6, ui::faded(hovered ? card_hover_fill : card_fill, visibility),
                   {1, ui::faded(hovered ? hover_outline : outline, visibility)});
    paint_trash_can(rect.center(), ui::faded(hovered ? error_text : ui::weak_tint, visibility));
}

/// Fades in while the pointer is over a card whose file may be deleted. Returns whether it was clicked.
bool delete_button(const Card& card, const ui::Response& area) {
    const float visibility = ui::animate_bool(ui::make_id(card.id, "delete"), area.contains_pointer, fade_time);
    // The animation above has been advanced before this exit, so it follows the pointer even while
    // nothing is drawn. The open model and the default models get no button.
    if (visibility <= 0 || card.is_open || is_default_model_path(card.entry.file_path)) return false;

    const auto rect = ui::Rect::pinned(area.rect.at(ui::anchor::right) - Vec2(6, 0), ui::anchor::right, Vec2(24));
    // Once the pointer has left the card, the button is still painted while it fades out. An empty
    // response then stands in for it, so that it no longer takes part in the input.
    const auto button = area.contains_pointer
                            ? ui::interact("delete_entry", rect).tooltip(tr("model_library.delete_entry"))
                            : ui::Response();
    paint_delete_button(rect, button.hovered, visibility);
    return button.clicked;
}

// Serves both the popup of a card's add button and the submenu of its context menu. Either way the
// choice ends up in `requests.add_tag`, and the entry itself is not touched.
void show_tag_choice_list(const ModelLibrary& library, const ModelLibraryEntry& entry, CardRequests& requests) {
    const auto available = available_catalog_tags(library, entry.tags);
    if (available.empty()) ui::menu_label(tr("model_library.no_available_tags"));
    for (const auto& tag : available) {
        if (ui::menu_item(tag_display_name(tag))) requests.add_tag = {entry.file_path, tag};
    }
}

void show_library_card_menu(const LibraryPanel& panel, const Card& card, CardRequests& requests) {
    const auto& path = card.entry.file_path;
    // Default models can be neither revealed nor renamed, but sending them to Blender and tagging
    // them stay possible.
    const bool is_users = !is_default_model_path(path);
    if (ui::menu_item(tr("model_library.context_reveal"), is_users)) panel.actions.push_back(action::RevealFile{path});
    ui::separator();
    if (ui::menu_item(tr("model_library.context_send_blender"))) panel.actions.push_back(action::SendToBlender{path});
    ui::separator();
    // The open model cannot be renamed either. Otherwise the rename begun here makes
    // `show_model_file_panel` put the dialog in place of this card.
    if (ui::menu_item(tr("model_library.context_rename"), is_users && !card.is_open))
        panel.view.rename = begin_rename(path);
    ui::submenu(tr("model_library.context_add_tag"),
                [&] { show_tag_choice_list(panel.library, card.entry, requests); });
}

void show_card(const LibraryPanel& panel, const ModelLibraryEntry& entry, CardRequests& requests) {
    const auto& path = entry.file_path;
    const Card card{.entry = entry,
                    .id = ui::make_id(0, path),
                    .is_open = path == panel.open_entry_path,
                    .is_selected = path == panel.library.selected,
                    .picture = request_card_thumbnail(panel.thumbnails, path).texture};
    // Filled by the content callback while `list_card` runs, so it must not be read before that
    // call has returned.
    TagChipEvents chips;
    const auto area = list_card(
        path, look.card_height,
        [&](const ui::Response& whole) { paint_card(card, whole.rect, whole.contains_pointer); },
        [&] { chips = show_card_content(card); });

    // Having the pointer over a card is enough to ask for its selection; a click is what opens it.
    if (area.contains_pointer) requests.select = path;
    // The first click of a double click has opened a model, which moves its card to the top of the list: the second
    // would open whatever card has come under the pointer.
    if (area.clicked && !area.double_clicked) panel.actions.push_back(action::OpenLibraryEntry{path});
    // Just notes the path as pending; nothing is deleted here.
    if (delete_button(card, area)) panel.view.pending_delete_path = path;
    if (chips.removed_tag) requests.remove_tag = {path, *chips.removed_tag};
    // The popup toggled here and the menu below have to share the card's id. Where no rectangle
    // for an add button is reported, the menu hangs on the card itself.
    if (chips.add_clicked) ui::toggle_popup(card.id);
    ui::menu(card.id, chips.add_button.value_or(area.rect), 100,
             [&] { show_tag_choice_list(panel.library, entry, requests); });
    ui::context_menu(area, [&] { show_library_card_menu(panel, card, requests); });
}

}  // namespace

CardRequests show_model_file_panel(const LibraryPanel& panel, std::span<const std::size_t> rows) {
    CardRequests requests;
    ui::set_spacing_y(card_gap);
    ui::visible_rows(rows.size(), look.card_height, [&](std::size_t i) {
        // The gap set above is for the space between cards; what is inside them goes back to the
        // usual spacing.
        ui::set_spacing(ui::item_spacing);
        // `i` counts the rows shown, while `rows` holds places in `entries`. It therefore has to
        // have been made for the list as it stands now.
        const auto& entry = panel.library.entries[rows[i]];
        auto& rename = panel.view.rename;
        if (!rename || rename->target != entry.file_path) return show_card(panel, entry, requests);
        // A false result ends the rename, and the next frame draws the card again.
        if (!show_rename_dialog(*rename, panel.actions)) rename.reset();
    });
    return requests;
}

}  // namespace kestrune
