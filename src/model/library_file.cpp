#include "model/library_file.hpp"

#include "base/file.hpp"
#include "base/path.hpp"
#include "config/folders.hpp"
#include "model/library_json.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

void canonicalize_tags(Tags& tags) {
    for (auto& tag : tags) tag = canonical_tag(tag);
}

/// Brings the tags into their stored form, and enters those in the catalog that it lacks.
void complete_tags(ModelLibraryData& data) {
    const auto enter = [&](std::string_view tag) {
        if (!contains_tag(data.tag_catalog, tag)) data.tag_catalog.emplace_back(tag);
    };
    canonicalize_tags(data.tag_catalog);
    for (const auto& builtin : builtin_tags) enter(builtin.name);
    for (auto& entry : data.entries) {
        canonicalize_tags(entry.tags);
        for (const auto& tag : entry.tags) enter(tag);
    }
    sort_tags_by_lowercase(data.tag_catalog);
}

Result<> keep_damaged_file(ModelLibrary& library) {
    const auto kept = move_aside(library.path);
    if (!kept && !kept.error().is_not_found()) return fail_with(kept.error());
    if (kept) log_warn("Kept the unreadable model library as {}", *kept);
    library.has_damaged_file = false;
    return {};
}

}  // namespace

std::string model_library_path() { return join_path(user_config_directory().value_or("config"), "model_library.json"); }

ModelLibrary load_model_library(std::string path) {
    auto data = read_text_file(path).and_then(parse_library_json);
    ModelLibrary library{data ? std::move(*data) : ModelLibraryData(), std::move(path)};
    complete_tags(library);

    if (data) {
        mark_library_changed(library);
        if (!library.entries.empty()) select_library_entry(library, library.entries.front().file_path);
    } else if (!data.error().is_not_found()) {
        log_error("Failed to load model library: {}", data.error().message);
        library.has_damaged_file = true;
    }
    return library;
}

Result<> save_model_library(ModelLibrary& library) {
    TRY(create_directories(std::string(parent_path(library.path))));
    if (library.has_damaged_file) TRY(keep_damaged_file(library));
    return write_file_atomically(library.path, as_bytes(write_library_json(library)));
}

void save_library_or_log(ModelLibrary& library) {
    const auto saved = save_model_library(library);
    if (!saved) log_error("Failed to save model library: {}", saved.error().message);
}

}  // namespace kestrune
