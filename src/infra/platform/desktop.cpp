#include "infra/platform/desktop.hpp"

#include <unistd.h>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

/// A relative name that starts with '-' would be read as an option.
Command with_path(Command command, std::string_view path) {
    command.push_back(path.empty() || path.starts_with('-') ? join_path(".", path) : std::string(path));
    return command;
}

/// Such as "de_DE.UTF-8" or "zh-Hans_CN"; empty when it cannot be found.
std::string system_locale(const Platform& platform) {
    if (!platform.locale_command.empty()) {
        const auto answer = run_process(platform.locale_command);
        return answer && answer->exit_code == 0 ? answer->standard_output : std::string();
    }
    // An empty variable counts as unset, so that the next one decides.
    for (const auto* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const auto value = environment_variable(name); value && !value->empty()) return *value;
    }
    return {};
}

}  // namespace

Result<> open_url(const Platform& platform, const std::string& url) {
    return start_process(with_path({platform.open_program}, url));
}

Result<> open_after_exit(std::string_view open_program, const std::string& path) {
    const auto script =
        fmt::format("while kill -0 {} 2>/dev/null; do sleep 1; done\nexec {} \"$1\"", getpid(), open_program);
    return start_process(with_path({"sh", "-c", script, "sh"}, path));
}

Result<> reveal_file(const Platform& platform, const std::string& path) {
    if (platform.reveal_command.empty()) return start_process(with_path({platform.open_program}, parent_path(path)));
    return start_process(with_path(platform.reveal_command, path));
}

std::string detect_ui_locale(const Platform& platform, std::string_view language) {
    language = trim(language);
    if (!language.empty() && !equals_ignore_ascii_case(language, "auto")) return std::string(language);

    const auto locale = to_ascii_lower(trim(system_locale(platform)));
    auto code = locale.substr(0, locale.find_first_of("_-.@"));
    if (code == "zh") return "zh-CN";
    for (const auto* known : {"ja", "ko", "de", "fr", "es", "ru"}) {
        if (code == known) return code;
    }
    return "en";
}

void remove_quarantine(const Platform& platform, const std::string& path) {
    // Most files have no such mark, which the program reports as a failure.
    if (!platform.unquarantine_command.empty()) run_process(with_path(platform.unquarantine_command, path));
}

void register_file_handlers_once(const Platform& platform, const std::string& settings_folder) {
    const auto marker = join_path(settings_folder, ".handlers_registered_v1");
    if (platform.register_handlers_command.empty() || path_exists(marker)) return;

    const auto answer = run_process(platform.register_handlers_command);
    const bool done = answer && answer->exit_code == 0 && create_directories(settings_folder) && write_file(marker, {});
    if (!done) log_warn("Could not register as the viewer of model files");
}

}  // namespace kestrune
