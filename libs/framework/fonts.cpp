/*
 * Looks for bundled files folder by folder, and keeps the proportional family in the order in
 * which its fonts are tried.
 */
#include "framework/fonts.hpp"

#include <algorithm>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"

namespace kestrune::ui {

std::optional<std::string> find_first_resource(std::span<const std::string> candidates) {
    std::vector<std::string> folders;
    if (const auto program = executable_directory())
        folders = {*program, join_path(parent_path(*program), "Resources")};
    folders.emplace_back();

    for (const auto& folder : folders) {
        for (const auto& candidate : candidates) {
            if (auto path = join_path(folder, candidate); File::open(path)) return path;
        }
    }
    return std::nullopt;
}

void register_font(FontDefinitions& fonts, FontFile font, std::string_view insert_after) {
    auto& family = fonts.proportional;
    auto before = std::ranges::find(family, insert_after, &FontFile::name);
    // An unknown name selects the primary font, so C added to [A, B] becomes [A, C, B]. An empty
    // family has no element to step past, hence the check below.
    if (before == family.end()) before = family.begin();
    family.insert(family.empty() ? before : before + 1, std::move(font));
}

}  // namespace kestrune::ui
