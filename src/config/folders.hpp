#pragma once

#include <optional>
#include <string>

#include "base/environment.hpp"
#include "base/result.hpp"

namespace kestrune {

inline constexpr std::string_view config_file_name = "config/molvar_kestrune.toml";

/// Where the user's settings and library live: under HOME, else under XDG_CONFIG_HOME.
std::optional<std::string> user_config_directory();

/// A folder for files that can be made again: "molvar-kestrune/<name>" in the user's caches, or in the temporary
/// folder when there is no home.
std::string cache_directory(std::string_view name, const std::optional<std::string>& home = home_directory());

/// Creates a cache folder. One in the shared temporary folder is refused unless it is private to this user.
Result<> prepare_cache_directory(const std::string& path);

/// The first of `start` and its ancestors that is the top of the source tree or holds the configuration file.
std::optional<std::string> find_project_root(std::optional<std::string> start);

}  // namespace kestrune
