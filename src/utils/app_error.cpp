/*
 * Puts an error into words: a title picked by its kind, then the path if there is one, then the
 * reason.
 */
#include "utils/app_error.hpp"

namespace kestrune {

std::string AppError::text() const {
    constexpr std::string_view titles[] = {
        "Model load error", "Texture load error", "Shader error",       "GPU error",    "Asset not found",
        "Asset in use",     "Invalid handle",     "Unsupported format", "IO error",     "Parse error",
        "Out of memory",    "Render error",       "Scene error",        "Plugin error", "Unknown error",
    };
    // Catches a kind added without a title, but not a wrong order: titles must follow the enum.
    static_assert(std::size(titles) == static_cast<std::size_t>(Kind::Unknown) + 1);

    const auto title = titles[static_cast<std::size_t>(kind)];
    return path.empty() ? fmt::format("{}: {}", title, reason) : fmt::format("{}: {} - {}", title, path, reason);
}

}  // namespace kestrune
