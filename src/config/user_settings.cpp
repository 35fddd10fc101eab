/*
 * Loads the user's settings from a TOML file, writes them back and lays them over the
 * application's configuration. One table of keys and member pointers drives both the reading and
 * the writing of the text settings, so the two use the same names; the API profiles have their own
 * conversion. A save first sets a damaged file aside, then replaces the file, and one mutex covers
 * that whole sequence.
 */
#include "config/user_settings.hpp"

#include <mutex>
#include <sstream>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "config/folders.hpp"
#include "config/toml_section.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

// Recursive because `update` still holds it when it calls `save`, which locks it again.
std::recursive_mutex settings_mutex;

constexpr std::pair<std::string_view, std::optional<std::string> UserSettings::*> text_settings[] = {
    {"language", &UserSettings::language},
    {"theme", &UserSettings::theme},
    {"ambient_source", &UserSettings::ambient_source},
    {"blender_path", &UserSettings::blender_path},
};

Result<std::string> settings_path() {
    const auto folder = user_config_directory();
    if (!folder) return fail("Cannot determine user config directory");
    return join_path(*folder, "settings.toml");
}

void read_settings(TomlSection top, UserSettings& settings) {
    for (const auto& [key, field] : text_settings) top.read(key, settings.*field);
    // The optional is filled only when the section exists, so a file without one leaves `api`
    // absent.
    if (top.has("api")) read_api_config(top.section("api"), settings.api.emplace());
}

toml::table api_table(const UserApiConfig& api) {
    toml::array profiles;
    for (const auto& profile : api.profiles) {
        profiles.push_back(toml::table{{"name", utf8_lossy(profile.name)},
                                       {"provider", utf8_lossy(profile.provider)},
                                       {"api_key", utf8_lossy(profile.api_key)}});
    }
    return toml::table{{"active_profile", static_cast<std::int64_t>(api.active_profile)}, {"profiles", profiles}};
}

std::string to_toml(const UserSettings& settings) {
    toml::table top;
    for (const auto& [key, field] : text_settings) {
        // An absent setting writes no key, and so is absent again after the next load.
        if (settings.*field) top.insert(key, utf8_lossy(*(settings.*field)));
    }
    if (settings.api) top.insert("api", api_table(*settings.api));
    std::ostringstream text;
    text << toml::toml_formatter(top, toml::format_flags::allow_unicode_strings) << '\n';
    return text.str();
}

Result<> keep_if_damaged(const std::string& path) {
    const auto text = read_text_file(path);
    // A file that parses or does not exist needs no copy. One that exists but cannot be read is
    // moved aside just like a malformed one.
    if (text ? read_toml(*text, read_settings).has_value() : text.error().is_not_found()) return {};
    const auto aside = TRY(move_aside(path));
    log_warn("The settings file could not be read and was kept as {}", aside);
    // The file moved aside may hold API keys as well.
    return restrict_to_owner(aside);
}

}  // namespace

UserSettings UserSettings::load() {
    const auto path = settings_path();
    const auto text = path.and_then(read_text_file);
    if (!text) return {};
    auto settings = read_toml(*text, read_settings);
    if (!settings) log_warn("Failed to parse {}: {}. Using defaults.", *path, settings.error().message);
    return std::move(settings).value_or(UserSettings{});
}

Result<> UserSettings::save() const {
    const std::scoped_lock lock(settings_mutex);
    const auto path = TRY(settings_path());
    TRY(create_directories(std::string(parent_path(path))));
    // Must come before the write, which would otherwise replace the only copy of the damaged text.
    TRY(keep_if_damaged(path));
    return write_file_atomically(path, as_bytes(to_toml(*this)), Access::OwnerOnly);
}

Result<> UserSettings::update(FunctionRef<void(UserSettings&)> change) {
    const std::scoped_lock lock(settings_mutex);
    // Loads under the lock, so a second thread starts from what the first has saved and not from
    // an older copy.
    auto settings = load();
    change(settings);
    return settings.save();
}

void UserSettings::apply_to(AppConfig& config) const {
    if (language) config.language = *language;
    if (theme) config.ui.theme = *theme;
    if (api) config.api = *api;
}

}  // namespace kestrune
