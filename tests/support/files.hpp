#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace kestrune::test {

/// A new, empty folder that is removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const;

    /// Writes a file, and the folders above it, and returns its path.
    std::string write(std::string_view name, std::string_view content) const;
    std::string write(std::string_view name, ByteSpan content) const { return write(name, as_text(content)); }

private:
    std::string path_;
};

/// The content of a file that must exist.
std::string file_text(const std::string& path);

/// A path in the source tree.
std::string project_path(std::string_view relative);

/// A path in the collection of real models beside the project. It may be absent: see SKIP_WITHOUT_SAMPLES.
std::string sample_path(std::string_view relative);
bool samples_present();

/// Every file below a folder with one of the lower-case extensions, sorted.
std::vector<std::string> files_below(const std::string& folder, const std::vector<std::string_view>& extensions);

/// Appends values in their little-endian form, for building binary fixtures.
template <class... T>
void append_binary(std::string& out, const T&... values) {
    (out.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
}

/// The value of a Result. An error ends the test with its message.
template <class R>
auto must(R result) {
    if (!result) throw std::runtime_error(result.error().message);
    if constexpr (!std::is_void_v<typename R::value_type>) return *std::move(result);
}

}  // namespace kestrune::test

#define SKIP_WITHOUT_SAMPLES() \
    if (!::kestrune::test::samples_present()) GTEST_SKIP() << "the sample models are not beside the project"
