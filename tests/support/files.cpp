/*
 * Gives tests a temporary folder to write in and paths to fixtures in or beside the source tree.
 * Failures to read or write are thrown through must(), so they end the test at once.
 */
#include "support/files.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/file.hpp"
#include "base/path.hpp"

namespace kestrune::test {

TempDir::TempDir() : path_(std::filesystem::canonical(std::filesystem::temp_directory_path()) / "kestrune-XXXXXX") {
    // The call replaces the six X in place, so the path names the real folder from here on.
    if (!mkdtemp(path_.data())) throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // A destructor must not throw, so a failed removal is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const { return join_path(path_, name); }

std::string TempDir::write(std::string_view name, std::string_view content) const {
    const auto file = *this / name;
    must(create_directories(std::string(parent_path(file))));
    must(write_file(file, as_bytes(content)));
    return file;
}

std::string file_text(const std::string& path) { return must(read_text_file(path)); }

std::string project_path(std::string_view relative) { return join_path(PROJECT_ROOT, relative); }

std::string sample_path(std::string_view relative) { return join_path(project_path("../shared/samples"), relative); }

bool samples_present() { return is_directory(sample_path("")); }

std::vector<std::string> files_below(const std::string& folder, const std::vector<std::string_view>& extensions) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto path = entry.path().string();
        if (entry.is_regular_file() && std::ranges::count(extensions, lower_extension(path))) files.push_back(path);
    }
    // Directory iteration has no fixed order; sorting makes the result the same on every run.
    std::ranges::sort(files);
    return files;
}

}  // namespace kestrune::test
