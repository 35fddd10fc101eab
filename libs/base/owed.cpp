/*
 * Keeps one atomic total for the process, to which an object contributes one while its flag is
 * set.
 */
#include "base/owed.hpp"

#include <atomic>
#include <cstddef>
#include <utility>

namespace kestrune {
namespace {

std::atomic<std::size_t> owed_count{0};

}  // namespace

Owed::Owed() { ++owed_count; }

Owed::Owed(const Owed& other) : counts_(other.counts_) {
    if (counts_) ++owed_count;
}

// The share passes over with the flag, so the total never dips in between.
Owed::Owed(Owed&& other) noexcept : counts_(std::exchange(other.counts_, false)) {}

Owed& Owed::operator=(Owed other) noexcept {
    std::swap(counts_, other.counts_);
    return *this;
}

Owed::~Owed() {
    if (counts_) --owed_count;
}

bool owes_the_interface() { return owed_count > 0; }

}  // namespace kestrune
