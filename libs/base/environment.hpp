#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

/// An empty variable counts as unset.
std::optional<std::string> environment_variable(const char* name);

inline std::optional<std::string> home_directory() { return environment_variable("HOME"); }
/// What the user database says, whatever the environment does.
std::optional<std::string> account_home_directory();
inline std::string temporary_directory() { return environment_variable("TMPDIR").value_or("/tmp"); }
std::optional<std::string> working_directory();

/// The folder that holds the running program.
std::optional<std::string> executable_directory();

/// In bytes.
std::uint64_t installed_memory();

}  // namespace kestrune
