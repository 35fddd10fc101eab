/*
 * Gives an environment variable another state for the length of a scope, then restores the value
 * it had, or its absence.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "base/environment.hpp"

namespace kestrune::test {

/// Sets an environment variable, or unsets it, until the scope ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : name_(name), before_(environment_variable(name)) {
        set(value);
    }
    ~ScopedVariable() { set(before_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) { value ? setenv(name_, value->c_str(), 1) : unsetenv(name_); }

    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* name_;
    std::optional<std::string> before_;
};

}  // namespace kestrune::test
