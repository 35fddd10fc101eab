#include "infra/platform/dialogs.hpp"

#include <algorithm>

#include "base/path.hpp"
#include "base/text.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

/// Both programs end with this when the user cancels.
constexpr int cancelled_exit_code = 1;

bool admits_any_file(const FileDialog& dialog) {
    return dialog.extensions.empty() || std::ranges::count(dialog.extensions, "") > 0;
}

/// "glb" gives "*.[gG][lL][bB]".
std::string pattern_in_any_case(std::string_view extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const std::string_view letter(&c, 1);
        pattern += is_ascii_letter(c) ? fmt::format("[{}{}]", to_ascii_lower(letter), to_ascii_upper(letter)) : letter;
    }
    return pattern;
}

Command zenity_command(const std::string& program, const FileDialog& dialog) {
    Command command{program, "--file-selection"};
    if (dialog.purpose == FileDialog::Purpose::Save) command.insert(command.end(), {"--save", "--confirm-overwrite"});
    // Without a title, the dialog would call itself "zenity".
    command.push_back("--title=" + (dialog.title.empty() ? "Molvar Kestrune" : dialog.title));

    const auto start = join_path(dialog.start_folder, dialog.file_name);
    if (!start.empty()) command.push_back("--filename=" + start);

    std::string filter = "--file-filter=" + dialog.filter_name + " |";
    for (const auto& extension : dialog.extensions) filter += " " + pattern_in_any_case(extension);
    if (!admits_any_file(dialog)) command.push_back(filter);
    return command;
}

/// Titles and names reach the script as arguments, never as part of its text.
Command apple_script_command(const std::string& program, const FileDialog& dialog) {
    const bool saves = dialog.purpose == FileDialog::Purpose::Save;
    std::string choose = saves ? "choose file name" : "choose file";
    Command values;
    const auto value = [&](const std::string& text) {
        values.push_back(text);
        return fmt::format("(item {} of argv)", values.size());
    };

    if (!dialog.title.empty()) choose += " with prompt " + value(dialog.title);
    if (!dialog.start_folder.empty()) choose += " default location (POSIX file " + value(dialog.start_folder) + ")";
    if (saves && !dialog.file_name.empty()) choose += " default name " + value(dialog.file_name);
    if (!saves && !admits_any_file(dialog)) {
        std::vector<std::string> types;
        for (const auto& extension : dialog.extensions) types.push_back(value(extension));
        choose += " of type {" + join(types, ", ") + "}";
    }

    Command command{program, "-e", "on run argv\nactivate\nPOSIX path of (" + choose + ")\nend run", "--"};
    command.insert(command.end(), values.begin(), values.end());
    return command;
}

}  // namespace

std::optional<std::string> pick_file(const Platform& platform, const FileDialog& dialog) {
    const auto& program = platform.dialog_program;
    auto answer = run_process(platform.dialog_kind == DialogKind::Zenity ? zenity_command(program, dialog)
                                                                         : apple_script_command(program, dialog));
    if (!answer) {
        log_error("Cannot show a file dialog: {}: {}", program, answer.error().message);
        return std::nullopt;
    }
    if (answer->exit_code == cancelled_exit_code) return std::nullopt;

    auto path = std::move(answer->standard_output);
    if (path.ends_with('\n')) path.pop_back();
    if (answer->exit_code != 0 || path.empty()) {
        log_error("Cannot show a file dialog: {} gave no answer", program);
        return std::nullopt;
    }
    return path;
}

}  // namespace kestrune
