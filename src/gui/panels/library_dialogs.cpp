/*
 * Draws the library's rename dialog and its delete confirmation. Both turn the input of a frame
 * into an `Answer`: None keeps the dialog up, and the other two end it. Neither renames or deletes
 * anything itself; a confirmed answer queues an action. The rename text lives in the `RenameState`
 * from begin_rename, and the caller learns from the return value when to drop it, while the delete
 * question clears its own `pending_delete_path`.
 */
#include "gui/panels/library_dialogs.hpp"

#include "base/path.hpp"
#include "base/text.hpp"
#include "gui/shared/floating_window.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune {
namespace {

enum class Answer { None, Confirm, Cancel };

constexpr float confirmation_width = 360;

Answer show_rename_controls(RenameState& rename) {
    // The exchange makes only the first frame ask for the focus. Asking in every frame would keep
    // pulling it back into the field.
    const auto field = ui::text_field(
        "rename", rename.base_name,
        {.hint = tr("model_library.rename_placeholder"), .take_focus = !std::exchange(rename.has_taken_focus, true)});
    // Checked after the field is drawn, so Enter and the OK button judge the text as it stands in
    // this frame. An invalid name gives no Confirm and leaves the dialog open.
    const bool is_valid = is_valid_model_file_name(rename.base_name);
    auto answer = field.submitted && is_valid ? Answer::Confirm : Answer::None;
    ui::space(2);
    // The buttons of the other dialogs, in the theme, low enough for the editor to keep to the card's height.
    constexpr float button_height = 20;
    ui::columns(2, [&](int column) {
        if (column == 1) {
            if (quiet_wide_button(tr("common.cancel"), button_height).clicked) answer = Answer::Cancel;
            return;
        }
        const auto ok = wide_button(tr("common.ok"), is_valid, button_height);
        if (ok.clicked && is_valid) answer = Answer::Confirm;
        // A disabled button shows no tooltip of its own.
        if (!is_valid)
            ui::interact("invalid_name", ok.rect, ui::Sense::Hover).tooltip(tr("model_library.rename_invalid_name"));
    });
    // Checked last, so that Escape wins over a confirmation in the same frame.
    if (ui::input().key_pressed(ui::Key::Escape)) answer = Answer::Cancel;
    return answer;
}

void show_delete_confirm_title() {
    ui::centered_label({confirmation_width, 0}, tr("model_library.delete_confirm_title"),
                       {.size = ui::heading_text_size, .color = ui::primary_text});
}

void show_delete_confirm_text(const std::string& path) {
    // The sidecar is mentioned only if it exists on disk, and that is looked up while the question
    // is drawn.
    const auto sidecar = fbm_sidecar_path(path);
    if (sidecar && path_exists(*sidecar)) {
        ui::centered_label({confirmation_width, 52}, tr("model_library.delete_confirm_body_with_fbm"));
    } else {
        ui::centered_label({confirmation_width, 38}, tr("model_library.delete_confirm_body"));
    }
    ui::space(8);
    ui::centered_label({confirmation_width, 24}, file_name(path).value_or(path),
                       {.color = ui::primary_text, .bold = true, .wrap = false});
}

Answer show_delete_confirm_buttons(bool may_delete) {
    auto answer = Answer::None;
    const auto delete_confirm_cancel_button = [&] {
        if (quiet_wide_button(tr("common.cancel")).clicked) answer = Answer::Cancel;
    };
    const auto delete_confirm_delete_button = [&] {
        if (wide_button(tr("model_library.delete_confirm_button"), may_delete).clicked) answer = Answer::Confirm;
    };
    ui::split_row(
        [&] {
            ui::box({96, 30}, delete_confirm_cancel_button);
        },
        [&] {
            ui::box({120, 30}, delete_confirm_delete_button);
        });
    return answer;
}

Answer ask_about_deletion(const std::string& path, bool is_open) {
    show_delete_confirm_title();
    ui::space(12);
    show_delete_confirm_text(path);
    ui::space(18);
    ui::separator();
    ui::space(12);
    if (is_open) {
        ui::centered_label({confirmation_width, 24}, tr("model_library.cannot_delete_open"));
        ui::space(12);
    }
    // For an open model the reason stands above the buttons and the delete button is drawn
    // disabled, while Cancel stays usable.
    return show_delete_confirm_buttons(!is_open);
}

}  // namespace

RenameState begin_rename(const std::string& path) {
    const auto extension = file_extension(path);
    // For `chair.fbx` the field starts with `chair` and the suffix is `.fbx`. Without an extension
    // the suffix is empty, so no stray dot is added to the new name.
    return {path, std::string(file_stem(path).value_or("")), extension ? fmt::format(".{}", *extension) : ""};
}

bool show_rename_dialog(RenameState& rename, UiActions& actions) {
    constexpr ui::Themed fill{{39, 39, 42, 217}, {250, 250, 251, 240}};
    constexpr ui::Color valid_outline{217, 169, 78}, invalid_outline{220, 80, 80};
    const ui::Rect rect = ui::allocate(ui::available_rect().size());
    // Painted before the controls, so that they lie on top of the fill.
    ui::paint_rect(rect, 8, fill, {1.5f, is_valid_model_file_name(rename.base_name) ? valid_outline : invalid_outline});

    auto answer = Answer::None;
    ui::place(rect.shrunk(6), ui::top_down, [&] { answer = show_rename_controls(rename); });
    if (answer == Answer::Confirm) {
        // Trimmed before the suffix is added: `stool` followed by a blank becomes `stool.fbx`,
        // with no gap before the dot.
        actions.push_back(
            action::RenameLibraryEntry{rename.target, std::string(trim(rename.base_name)) + rename.suffix});
    }
    return answer == Answer::None;
}

void show_delete_confirmation(const LibraryPanel& panel) {
    auto& path = panel.view.pending_delete_path;
    if (!path) return;
    const bool is_open = panel.open_entry_path && same_model_path(*panel.open_entry_path, *path);

    auto answer = Answer::None;
    modal_frame("delete_confirmation", confirmation_width, [&] { answer = ask_about_deletion(*path, is_open); });
    // The action needs the path, so the reset has to come after it.
    if (answer == Answer::Confirm) panel.actions.push_back(action::DeleteLibraryEntry{*path});
    if (answer != Answer::None) path.reset();
}

}  // namespace kestrune
