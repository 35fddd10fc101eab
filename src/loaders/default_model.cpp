/*
 * Lists the paths where the start-up model may lie, in order of preference, and picks the first
 * that exists.
 */
#include "loaders/default_model.hpp"

#include <array>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"

namespace kestrune {

std::vector<std::string> default_model_candidates() {
    constexpr std::array nearby{"assets/Quennow.glb", "Quennow.glb", "assets/default.obj", "default.obj"};
    constexpr std::array in_bundle{"Resources/assets/Quennow.glb", "Resources/assets/default.obj"};

    std::vector<std::string> candidates;
    if (const auto folder = executable_directory()) {
        for (const auto* name : nearby) candidates.push_back(join_path(*folder, name));
        if (file_name(*folder)) {
            // For a program in X.app/Contents/MacOS this looks in X.app/Contents/Resources/assets.
            for (const auto* name : in_bundle) candidates.push_back(join_path(parent_path(*folder), name));
        }
    }
    // Relative names resolve against the working directory, and are the whole list when the
    // program's folder is unknown.
    candidates.insert(candidates.end(), nearby.begin(), nearby.end());
    return candidates;
}

std::optional<std::string> find_default_model() {
    for (auto& candidate : default_model_candidates()) {
        if (path_exists(candidate)) return std::move(candidate);
    }
    return std::nullopt;
}

}  // namespace kestrune
