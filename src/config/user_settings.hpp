#pragma once

#include "base/function.hpp"
#include "config/app_config.hpp"

namespace kestrune {

using UserApiConfig = ApiConfig;

/// The user's preferences, kept in "settings.toml". The file holds API keys, so only its owner may read it.
struct UserSettings {
    std::optional<std::string> language;
    std::optional<std::string> theme;
    /// "color" or "hdri".
    std::optional<std::string> ambient_source;
    std::optional<std::string> blender_path;
    std::optional<UserApiConfig> api;

    /// Everything is absent when the file is missing or unreadable or, with a warning, malformed.
    static UserSettings load();

    /// Replaces the file whole. One that does not load is first moved aside.
    Result<> save() const;

    /// Loads, changes and saves as one step, so that changes from two threads both last.
    static Result<> update(FunctionRef<void(UserSettings&)> change);

    /// Puts the user's language, theme and API profiles in place of the configuration's.
    void apply_to(AppConfig& config) const;

    bool operator==(const UserSettings&) const = default;
};

}  // namespace kestrune
