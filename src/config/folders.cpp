/*
 * Decides where settings and caches live, prepares cache folders and searches upwards for the
 * project's top. Paths are computed without touching the disk until `prepare_cache_directory` is
 * called; the project search only looks.
 */
#include "config/folders.hpp"

#include "base/file.hpp"
#include "base/path.hpp"

namespace kestrune {
namespace {

constexpr std::string_view cache_name = "molvar-kestrune";

std::string homeless_cache_root() { return join_path(temporary_directory(), cache_name); }

}  // namespace

std::optional<std::string> user_config_directory() {
    if (const auto home = home_directory()) return join_path(*home, "Library/Application Support/MolvarKestrune");
    if (const auto folder = environment_variable("XDG_CONFIG_HOME")) return join_path(*folder, "molvar_kestrune");
    return std::nullopt;
}

std::string cache_directory(std::string_view name, const std::optional<std::string>& home) {
    return join_path(home ? join_path(join_path(*home, "Library/Caches"), cache_name) : homeless_cache_root(), name);
}

Result<> prepare_cache_directory(const std::string& path) {
    const auto shared_root = homeless_cache_root();
    // The slash keeps a sibling such as "molvar-kestrune-old" from matching. The check of the root
    // comes first, so that nothing is created below a root that was refused.
    if (path.starts_with(shared_root + "/")) TRY(ensure_private_directory(shared_root));
    return create_directories(path);
}

std::optional<std::string> find_project_root(std::optional<std::string> start) {
    // Every room has a CMakeLists.txt; only the top has presets.
    constexpr std::string_view build_manifest = "CMakePresets.json";

    for (auto folder = std::move(start); folder;) {
        for (const auto name : {build_manifest, config_file_name}) {
            if (is_regular_file(join_path(*folder, name))) return folder;
        }
        const std::string parent(parent_path(*folder));
        // The parent of the topmost folder is that folder itself, which ends the search. From
        // "/a/b" it tries "/a/b", "/a" and "/".
        folder = parent == *folder ? std::nullopt : std::optional(parent);
    }
    return std::nullopt;
}

}  // namespace kestrune
