/*
 * Draws a heading, a scrolling list of the catalog's tags with a remove button on each row, and a
 * text field for new ones. A click on a button travels up as a return value, from button to row to
 * list, and the catalog is changed only after the list has been drawn. Both removal and creation
 * raise a save request on the view and leave the saving to others.
 */
#include "gui/panels/tag_manager.hpp"

#include "base/text.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune {
namespace {

constexpr float content_width = 130;
constexpr float max_list_height = 140;
constexpr float text_size = 11;

bool tag_remove_button(const std::string& tag) {
    // The tag is part of the id, which tells the rows' buttons apart.
    const auto button = ui::widget("remove_catalog_tag:" + tag, Vec2(20));
    ui::paint_text(button.rect.center(), ui::anchor::center, "×",
                   {.size = 12, .color = button.hovered ? ui::strong_tint : ui::weak_tint});
    return button.clicked;
}

/// Returns whether the tag is to be removed.
bool show_tag_manager_row(const std::string& tag) {
    bool remove = false;
    ui::split_row([&] { ui::label(tag_display_name(tag), {.size = text_size, .color = ui::visuals().inactive.text}); },
                  [&] { remove = tag_remove_button(tag); });
    return remove;
}

/// Returns the tag to remove.
std::optional<std::string> show_tag_manager_list(const Tags& catalog) {
    if (catalog.empty()) ui::label(tr("model_library.no_available_tags"), {.size = 10, .color = ui::gray(120)});
    // Holds a copy of the tag, so the loop never runs over a changing catalog and the name
    // outlives the entry it came from.
    std::optional<std::string> removed;
    for (const auto& tag : catalog) {
        if (show_tag_manager_row(tag)) removed = tag;
    }
    return removed;
}

}  // namespace

void show_tag_manager(ModelLibrary& library, LibraryView& view) {
    ui::column(content_width, [&] {
        ui::set_spacing_y(0);
        ui::label(tr("model_library.manage_tags"), {.size = text_size, .color = ui::primary_text, .bold = true});
        ui::space(4);

        std::optional<std::string> removed;
        ui::scroll_area("catalog", {.max_height = max_list_height},
                        [&] { removed = show_tag_manager_list(library.tag_catalog); });
        // `|=` leaves an earlier request standing when this call returns false.
        if (removed) view.library_save_requested |= remove_catalog_tag(library, *removed);
        ui::space(4);
        ui::separator();
        ui::space(4);

        const auto field = ui::text_field("new_tag", view.new_tag_text,
                                          {.hint = tr("model_library.new_tag_placeholder"), .text_size = text_size});
        if (field.submitted && !trim(view.new_tag_text).empty()) {
            // The exchange hands over the text and empties the field in one step. Blank input
            // never gets here and stays in the field.
            view.library_save_requested |= create_catalog_tags(library, std::exchange(view.new_tag_text, {}));
        }
    });
}

}  // namespace kestrune
