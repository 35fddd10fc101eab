/*
 * Draws the library drawer from top to bottom: header, filter row, cards and the details of the
 * selected entry. The filter row edits the active tags and the search text, and the rows of cards
 * are worked out from them afterwards in the same frame. The cards hand back `CardRequests`, which
 * are carried out once drawing them is done. The details are refreshed last, so they follow a
 * selection made in that frame. Tag changes raise `library_save_requested` and are not saved here.
 */
#include "gui/panels/library_drawer.hpp"

#include <algorithm>

#include "base/path.hpp"
#include "gui/panels/model_file_panel.hpp"
#include "gui/panels/tag_manager.hpp"
#include "gui/shared/drawer_header.hpp"
#include "gui/shared/dropdown.hpp"
#include "gui/shared/widgets.hpp"
#include "model/library_filter.hpp"

namespace kestrune {
namespace {

constexpr float section_gap = 10;
constexpr float details_height = 100;
constexpr float min_list_height = 80;
constexpr float small_text_size = 11;
constexpr float field_height = 24;
constexpr Vec2 tag_filter_size{88, 28};
constexpr ui::Color prompt_color = ui::gray(120);

void show_tag_filter_list(ModelLibrary& library) {
    if (dropdown_item(library.active_tags.empty(), tr("model_library.all_tags"), true).clicked)
        library.active_tags.clear();
    for (const auto& tag : library.tag_catalog) {
        const bool is_active = contains_tag(library.active_tags, tag);
        if (dropdown_item(is_active, tag_display_name(tag), true).clicked) toggle_active_tag(library, tag);
    }
}

void show_tag_filter(ModelLibrary& library) {
    // A copy, because the list drawn inside dropdown_combo can clear or change `active_tags` while
    // the text is still needed for the tooltip. It names only the first active tag, however many
    // there are.
    const std::string text(library.active_tags.empty() ? tr("model_library.all_tags") : library.active_tags.front());
    const auto face = dropdown_combo("tag_filter", tag_filter_size, text, DropdownVariant::Compact,
                                     [&] { show_tag_filter_list(library); });
    if (!ui::is_popup_open(face.id)) face.tooltip(text);
}

void paint_field(const ui::Response& field) {
    ui::paint_rect(field.rect, 6, field.contains_pointer ? field_hover_fill : field_fill, {1, field_outline});
}

void show_search_field(std::string& text) {
    const Vec2 size{std::max(ui::available_width() - ui::scroll_bar_room, 60.0f), field_height};
    const auto field = ui::widget("search_frame", size, ui::Sense::Hover);
    paint_field(field);
    ui::paint_text(field.rect.at(ui::anchor::left) + Vec2(14, 0), ui::anchor::center, "🔍",
                   {.size = small_text_size, .color = ui::weak_tint});
    // The left inset of 24 keeps the text clear of the symbol, which is centered at 14.
    ui::place(field.rect.shrunk({24, 4, 2, 2}), ui::left_to_right, [&] {
        ui::text_field("library_search", text,
                       {.hint = tr("model_library.filter_hint"),
                        .text_size = small_text_size,
                        .hint_color = ui::secondary_text,
                        .framed = false});
    });
}

ui::Response manage_tags_button() {
    const auto button = ui::widget("manage_tags", Vec2(field_height));
    paint_field(button);
    ui::paint_text(button.rect.center(), ui::anchor::center, "🏷",
                   {.size = small_text_size, .color = button.hovered ? ui::strong_tint : ui::weak_tint});
    return button;
}

void show_library_filter_row(const LibraryPanel& panel) {
    ui::row(tag_filter_size.y, [&] {
        ui::set_spacing_x(6);
        const auto manage = manage_tags_button();
        // The click is handled first, so that the tooltip check and the popup below already go by
        // the new state.
        if (manage.clicked) ui::toggle_popup(manage.id);
        if (!ui::is_popup_open(manage.id)) manage.tooltip(tr("model_library.manage_tags"));
        ui::popup(manage.id, manage.rect, {.gap = 4}, [&] { show_tag_manager(panel.library, panel.view); });

        show_tag_filter(panel.library);
        show_search_field(panel.library.filter_text);
    });
}

// Selects the open model's entry if nothing is selected yet. Its card must be among the rows, so
// an entry hidden by the filter is not selected unseen.
void select_open_model(const LibraryPanel& panel, std::span<const std::size_t> rows) {
    auto& library = panel.library;
    if (library.selected || !panel.open_entry_path) return;
    const auto is_open = [&](std::size_t row) { return library.entries[row].file_path == panel.open_entry_path; };
    if (std::ranges::any_of(rows, is_open)) select_library_entry(library, panel.open_entry_path);
}

/// Returns whether the library needs saving.
bool carry_out(const CardRequests& requests, ModelLibrary& library) {
    bool changed = false;
    // A request for the entry that is already selected does nothing. Otherwise the old entry's
    // tags are committed first, because select_library_entry replaces the selection that the
    // commit works on.
    if (requests.select && requests.select != library.selected) {
        changed |= commit_selected_entry_tags(library);
        select_library_entry(library, requests.select);
    }
    // `|=` evaluates its right side even when `changed` is already true; with `||` the tag change
    // would then be skipped.
    if (const auto& add = requests.add_tag) changed |= add_tag_to_entry(library, add->entry_path, add->tag);
    if (const auto& remove = requests.remove_tag)
        changed |= remove_tag_from_entry(library, remove->entry_path, remove->tag);
    return changed;
}

void show_model_library_panel(const LibraryPanel& panel) {
    // The rows are indices into `library.entries`, so entries must not be added, removed or moved
    // until the cards are drawn.
    const auto rows = filtered_library_rows(panel.library);
    if (rows.empty()) {
        const auto text =
            tr(panel.library.entries.empty() ? "model_library.empty_state" : "model_library.empty_filter_state");
        ui::centered_label(ui::available_rect().size(), text, {.size = 13, .color = prompt_color});
        return;
    }
    select_open_model(panel, rows);
    CardRequests requests;
    ui::scroll_area("library_cards", [&] { requests = show_model_file_panel(panel, rows); });
    // The flag is only ever raised here, so a request from earlier in the frame is kept.
    panel.view.library_save_requested |= carry_out(requests, panel.library);
}

/// Searches the library only when it or the selection has changed, and the disk only for a new selection.
void refresh_entry_details(std::optional<EntryDetails>& details, ModelLibrary& library) {
    // The path tells whether the file must be examined again, the revision whether the entry must
    // be looked up again. If only the revision has moved, say from 7 to 8, and the entry is still
    // there, the file's data stays and just `revision` becomes 8.
    const bool is_same_entry = details && details->path == library.selected;
    if (is_same_entry && details->revision == library.revision) return;
    if (!library.selected || !find_library_entry(library, *library.selected)) return details.reset();

    if (!is_same_entry) {
        // This puts the other fields back to their defaults, so nothing of the previous entry
        // remains. `place` is then worked out only for a file that cannot be examined.
        details = {*library.selected};
        if (const auto status = file_status(details->path))
            details->status = *status;
        else
            details->place = model_file_place(details->path);
        details->created = file_creation_time(details->path);
    }
    details->revision = library.revision;
}

void show_library_select_prompt() {
    ui::space(16);
    ui::centered_label({ui::available_width(), 0}, tr("model_library.select_prompt"),
                       {.size = small_text_size, .color = prompt_color});
}

void show_entry_details(const EntryDetails& details) {
    ui::separator();
    ui::space(4);
    if (!details.status) {
        const bool is_away = details.place == FilePlace::Unreachable;
        ui::label(tr(is_away ? "model_library.folder_unreachable" : "model_library.file_missing"),
                  {.color = ui::Color{196, 64, 64}});
        return;
    }
    // `status` is present from here on, thanks to the return above. The time of the last change
    // stands in when no creation time is known.
    const auto created = details.created.value_or(details.status->modified);
    info_row(tr("model_library.location"), parent_path(details.path));
    ui::space(2);
    info_row(tr("model_library.size"), format_byte_size(details.status->size));
    ui::space(2);
    info_row(tr("model_library.created"), format_local_time(created, "%Y-%m-%d %H:%M:%S"));
}

}  // namespace

void show_model_library_drawer(const LibraryPanel& panel, bool& open) {
    const auto header = drawer_header(std::nullopt, tr("model_library.title"), tr("menu.open_model"));
    if (header.close_clicked) open = false;
    if (header.action_clicked) panel.actions.push_back(action::OpenModelDialog{});
    ui::space(section_gap);
    show_library_filter_row(panel);
    ui::space(section_gap);

    const float width = ui::available_width();
    // With 500 of room left the cards get 390; with 150 they get the minimum of 80 and not 40.
    const float list_height = std::max(ui::available_height() - section_gap - details_height, min_list_height);
    ui::box({width, list_height}, [&] { show_model_library_panel(panel); });
    ui::space(section_gap);

    auto& details = panel.view.details;
    refresh_entry_details(details, panel.library);
    ui::box({width - ui::scroll_bar_room, details_height},
            [&] { details ? show_entry_details(*details) : show_library_select_prompt(); });
}

}  // namespace kestrune
