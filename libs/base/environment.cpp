/*
 * Asks the C library and the system about the process, its user and the machine. The working
 * folder and the program's folder go through `canonical_path`, so links in them are resolved, and
 * a text that cannot be found is an empty optional.
 */
#include "base/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "base/file.hpp"
#include "base/path.hpp"

namespace kestrune {
namespace {

std::string executable_link() {
#ifdef __APPLE__
    char path[PATH_MAX];
    std::uint32_t size = sizeof path;
    // An empty path, when the buffer is too small, makes `canonical_path` fail and so
    // `executable_directory` return nothing.
    return _NSGetExecutablePath(path, &size) == 0 ? path : "";
#else
    return "/proc/self/exe";
#endif
}

}  // namespace

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return value;
}

std::optional<std::string> account_home_directory() {
    const auto* account = getpwuid(getuid());
    if (!account || !account->pw_dir || !*account->pw_dir) return std::nullopt;
    return account->pw_dir;
}

std::optional<std::string> working_directory() {
    auto path = canonical_path(".");
    if (!path) return std::nullopt;
    return *std::move(path);
}

std::optional<std::string> executable_directory() {
    const auto path = canonical_path(executable_link());
    if (!path) return std::nullopt;
    return std::string(parent_path(*path));
}

std::uint64_t installed_memory() {
    // Widened before multiplying, so the product doesn't overflow where `long` has 32 bits.
    return static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace kestrune
