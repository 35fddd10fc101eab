/*
 * Lays out the log: a header with links to clear and to collapse it, then a row for each entry in
 * a scroll area that keeps to the end. Clearing is queued as an action, while collapsing sets the
 * caller's `open` directly. A row is measured and painted first, and the rectangle it took is then
 * made to react to the pointer.
 */
#include "gui/panels/log_panel.hpp"

#include "framework/ui.hpp"
#include "gui/shared/widgets.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

/// On a light ground the pale colours are deepened, or they could not be read.
ui::Color level_color(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return {220, 80, 80};
        case LogLevel::Warn: return ui::Themed{{230, 190, 70}, {160, 110, 0}};
        case LogLevel::Debug: return ui::Themed{{120, 170, 240}, {45, 105, 190}};
        case LogLevel::Trace: return ui::Themed{{180, 140, 220}, {125, 80, 175}};
        // Info has no colour of its own and takes the theme's plain text colour.
        case LogLevel::Info: break;
    }
    return ui::visuals().noninteractive.text;
}

void log_clear_link(bool enabled, UiActions& actions) {
    ui::enabled_if(enabled, [&] {
        if (link_label(tr("log.clear")).clicked) actions.push_back(action::ClearLog{});
    });
}

void show_log_panel(bool has_entries, UiActions& actions, bool& open) {
    ui::split_row([&] { ui::label(tr("log.title"), {.color = ui::visuals().strong_text}); },
                  [&] {
                      log_clear_link(has_entries, actions);
                      if (link_label(tr("log.collapse")).clicked) open = false;
                  });
}

/// A long message wraps: the reason for a failure stands at its end.
ui::Rect paint_log_line(const LogEntry& entry) {
    constexpr float text_size = 12;
    const ui::TextStyle time_style{.size = text_size, .color = ui::gray(130)};
    const ui::TextStyle level_style{.size = text_size, .color = level_color(entry.level), .bold = true};

    // Measured on the widest texts, so that the rows line up.
    const float level_x = ui::text_width("00:00:00", time_style) + 6;
    const float message_x = level_x + ui::text_width("ERROR", level_style) + 8;
    // The message wraps within what its column leaves: with 400 points available and a `message_x`
    // of 110, at 290.
    const ui::TextStyle message_style{.size = text_size, .wrap = true, .max_width = ui::available_width() - message_x};

    // The wrapped message alone sets the height of the row, so it has to be measured in the very
    // style it is painted in.
    const auto row = ui::allocate({ui::available_width(), ui::text_size(entry.message, message_style).y});
    // The space has been taken by now, so a row out of view still counts towards the scroll height
    // and saves only its painting.
    if (!ui::is_visible(row)) return row;
    ui::paint_text(row.min, ui::anchor::top_left, entry.time, time_style);
    ui::paint_text(row.min + Vec2(level_x, 0), ui::anchor::top_left, log_level_name(entry.level), level_style);
    ui::paint_text(row.min + Vec2(message_x, 0), ui::anchor::top_left, entry.message, message_style);
    return row;
}

void show_log_row(const LogEntry& entry) {
    const auto row = ui::interact("log_row", paint_log_line(entry));
    if (row.cursor(ui::Cursor::PointingHand).tooltip(tr("log.copy_line_hint")).clicked) {
        // Built from the entry and not from what was painted, so the wrapping on screen adds no
        // line breaks to the copy.
        ui::copy_text(fmt::format("[{}] {} {}", entry.time, log_level_name(entry.level), entry.message));
    }
}

}  // namespace

void log_panel_frame(std::span<const LogEntry> entries, UiActions& actions, bool& open) {
    constexpr float least_height = 16;
    // With less than 16 points of height nothing is drawn, the header included, and `open` is left
    // as it is.
    if (ui::available_height() < least_height) return;

    show_log_panel(!entries.empty(), actions, open);
    ui::separator();
    ui::scroll_area("log_rows", {.stick_to_end = true}, [&] {
        for (const auto& entry : entries) show_log_row(entry);
        ui::space(ui::item_spacing.y);
    });
}

}  // namespace kestrune
