#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace kestrune {

/// Makes the C library hand every large block back to the system when it is freed. Called once, first thing in main.
void return_large_blocks_when_freed();

/// Memory that is backed by huge pages when it is large: faulting in small ones costs more than filling them. Large
/// blocks are mapped on their own, and go back to the system when freed, whatever the heap does meanwhile.
void* allocate_bulk(std::size_t bytes);
/// `bytes` as allocated.
void free_bulk(void* memory, std::size_t bytes) noexcept;

/// Hands the whole pages within `bytes` back to the system, for memory of the caller's own that is done with. They read
/// as zeros, or as before, once touched again.
void let_pages_go(std::span<const std::byte> bytes);

template <class T>
struct BulkAllocator {
    using value_type = T;

    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_bulk(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { free_bulk(memory, count * sizeof(T)); }

    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }

    friend bool operator==(BulkAllocator, BulkAllocator) { return true; }
};

/// A vector for large lists of plain values. `Bulk<T>(n)` and `resize(n)` leave the new elements **unset**, so that
/// the threads that fill them are the first to touch the pages; `Bulk<T>(n, value)` sets them.
template <class T>
using Bulk = std::vector<T, BulkAllocator<T>>;

}  // namespace kestrune
