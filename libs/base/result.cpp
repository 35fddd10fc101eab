/*
 * Makes errors from `errno` values, keeping the code for later tests.
 */
#include "base/result.hpp"

#include <cerrno>
#include <system_error>

namespace kestrune {

bool Error::is_not_found() const { return system_code == ENOENT; }

Error system_error(int code) { return {std::generic_category().message(code), code}; }

}  // namespace kestrune
