#pragma once

#include <cstddef>

namespace kestrune {

/// Sets how many bytes all large `Bulk` lists together may take, and returns the earlier limit. A list beyond it throws
/// `std::bad_alloc`. It starts at three quarters of the machine's memory; tests lower it.
std::size_t exchange_bulk_limit(std::size_t bytes);

}  // namespace kestrune
