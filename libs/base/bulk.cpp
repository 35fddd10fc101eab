#include "base/bulk.hpp"

#include <sys/mman.h>
#include <unistd.h>

#ifdef __APPLE__
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/bulk_limit.hpp"
#include "base/heap.hpp"

namespace kestrune {
namespace {

constexpr std::size_t huge_page_size = std::size_t{2} << 20;
/// From here up, blocks are mapped on their own while no `LargeBlocksInHeap` lives.
constexpr int large_block = 1 << 20;
/// The most that the C library takes from its heap.
constexpr int largest_heap_block = 32 << 20;
/// The C library's own defaults: the free top of the heap is returned from here up, and the heap grows by this much
/// beyond what is asked of it.
constexpr int heap_top_kept = 128 << 10;
constexpr int heap_top_pad = 128 << 10;
/// Free pages in the middle of the heap that are not worth the time to return.
constexpr std::size_t heap_free_kept = 32 << 20;

std::atomic<std::size_t> bytes_in_use = 0;

/// The system promises more memory than it has, and ends a process that takes it at its word. Refusing short of that
/// turns a model that is too large into an error.
std::atomic<std::size_t>& most_bytes_in_use() {
    static std::atomic<std::size_t> limit =
        static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) / 4 * 3 * sysconf(_SC_PAGESIZE);
    return limit;
}

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_SANITIZED_HEAP 1
#endif
#endif

/// From here up, a list is mapped on its own; from the second up, aligned to huge pages. The address sanitiser watches
/// only the blocks of its own heap, so there every list comes from it.
#ifdef KESTRUNE_SANITIZED_HEAP
constexpr std::size_t mapped_block = SIZE_MAX;
#else
constexpr std::size_t mapped_block = large_block;
#endif
constexpr std::size_t huge_block = 2 * huge_page_size;

std::size_t round_up(std::size_t value, std::size_t unit) { return (value + unit - 1) / unit * unit; }

/// Whole pages, and whole huge pages for a list that they back.
std::size_t mapped_size(std::size_t bytes) {
    return round_up(bytes, bytes < huge_block ? static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : huge_page_size);
}

/// Small lists are left out, so that threads do not contend for the counter.
std::size_t counted_size(void* memory, std::size_t bytes) {
    constexpr std::size_t smallest_counted = 16 << 10;
    if (bytes >= mapped_block) return mapped_size(bytes);
#ifdef __APPLE__
    const auto size = malloc_size(memory);
#else
    const auto size = malloc_usable_size(memory);
#endif
    return size < smallest_counted ? 0 : size;
}

/// Mapped here rather than by the C library, which takes blocks of up to 32 MB from its heap while a
/// `LargeBlocksInHeap` lives: decoded pictures freed there meanwhile stayed with the process, in holes too small for
/// what came next.
void* map_pages(std::size_t bytes) {
    void* region = mmap(nullptr, mapped_size(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}

void* map_huge_pages(std::size_t bytes) {
    const auto size = mapped_size(bytes);
    const auto mapped = size + huge_page_size;
    void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::byte*>(region);
    auto* aligned = start + (round_up(reinterpret_cast<std::uintptr_t>(start), huge_page_size) -
                             reinterpret_cast<std::uintptr_t>(start));
    if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
    if (const auto tail = static_cast<std::size_t>(start + mapped - (aligned + size))) munmap(aligned + size, tail);
#ifdef MADV_HUGEPAGE
    madvise(aligned, size, MADV_HUGEPAGE);
#endif
    return aligned;
}

void* allocate_pages(std::size_t bytes) {
    if (bytes < mapped_block) return std::malloc(bytes ? bytes : 1);
    if (bytes > most_bytes_in_use()) return nullptr;
    return bytes < huge_block ? map_pages(bytes) : map_huge_pages(bytes);
}

void free_pages(void* memory, std::size_t bytes) noexcept {
    if (bytes < mapped_block) {
        std::free(memory);
    } else if (memory) {
        munmap(memory, mapped_size(bytes));
    }
}

}  // namespace

void return_large_blocks_when_freed() {
#ifdef M_MMAP_THRESHOLD
    // By default the threshold rises to the size of each large block freed, so the lists of the next model land in the
    // heap, and the heap keeps them after they are freed: 70 MB of an OBJ import stayed with the process so. A fixed
    // threshold maps every block from here up and unmaps it when it is freed.
    mallopt(M_MMAP_THRESHOLD, large_block);
#endif
}

namespace {

/// The end of the heap that the C library grows from the system; null where the heap is not that of the C library.
std::uintptr_t heap_end() {
#if defined(MADV_HUGEPAGE) && !defined(KESTRUNE_SANITIZED_HEAP)
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
#else
    return 0;
#endif
}

}  // namespace

LargeBlocksInHeap::LargeBlocksInHeap() : advised_end_(heap_end()) {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, largest_heap_block);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, largest_heap_block);
#endif
}

LargeBlocksInHeap::~LargeBlocksInHeap() {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, large_block);
    mallopt(M_TRIM_THRESHOLD, heap_top_kept);
    mallopt(M_TOP_PAD, heap_top_pad);
#endif
    return_free_heap_pages();
}

HeapBlock LargeBlocksInHeap::allocate(std::size_t bytes) {
    auto block = allocate_heap_block(bytes);
#ifdef MADV_HUGEPAGE
    // What the heap took from the system since is still untouched, but for the bookkeeping at its start.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (advised_end_ + page - 1) / page * page;
    const auto end = heap_end();
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the pages are those of the process's own heap
    if (advised_end_ && end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    advised_end_ = std::max(advised_end_, end);
#endif
    return block;
}

void return_free_heap_pages() {
#ifndef __APPLE__
    if (mallinfo2().fordblks > heap_free_kept) malloc_trim(0);
#endif
}

void let_pages_go(std::span<const std::byte> bytes) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()) / page * page;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the pages are those of the caller's own memory
    if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void FreeHeapBlock::operator()(std::byte* block) const noexcept { std::free(block); }

HeapBlock allocate_heap_block(std::size_t bytes) {
    auto* block = static_cast<std::byte*>(std::malloc(bytes ? bytes : 1));
    if (!block) throw std::bad_alloc();
    return HeapBlock(block);
}

void* allocate_bulk(std::size_t bytes) {
    void* memory = allocate_pages(bytes);
    if (!memory) throw std::bad_alloc();
    if (const auto size = counted_size(memory, bytes); size > 0 && (bytes_in_use += size) > most_bytes_in_use()) {
        free_bulk(memory, bytes);
        throw std::bad_alloc();
    }
    return memory;
}

std::size_t exchange_bulk_limit(std::size_t bytes) { return most_bytes_in_use().exchange(bytes); }

void free_bulk(void* memory, std::size_t bytes) noexcept {
    if (const auto size = counted_size(memory, bytes)) bytes_in_use -= size;
    free_pages(memory, bytes);
}

}  // namespace kestrune
