/*
 * Measures through /proc how large allocations change this process's resident memory while
 * LargeBlocksInHeap is in force and after it ends. Freed heap blocks should stay resident for
 * reuse, while Bulk lists should go back to the system at once. The comparisons leave wide margins
 * because other memory of the process counts too.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/bulk.hpp"
#include "base/heap.hpp"

namespace kestrune {
namespace {

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first field, the total size, is overwritten by the second, the resident pages.
    statm >> pages >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Heap, LargeBlocksStayFaultedInWhileTheyComeFromTheHeapAndLeaveAfter) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitiser's heap is not the C library's";
#endif
    constexpr std::size_t block_bytes = 8 << 20, count = 16, total = block_bytes * count;
    std::vector<HeapBlock> pins;
    std::size_t freed = 0;
    {
        const LargeBlocksInHeap in_heap;
        std::vector<HeapBlock> blocks;
        for (std::size_t i = 0; i < count; ++i) {
            blocks.push_back(allocate_heap_block(block_bytes));
            // Untouched pages are not resident, so each block is written before anything is
            // measured.
            std::memset(blocks.back().get(), 1, block_bytes);
            // Small blocks between the large ones keep the heap from shrinking from its top alone.
            pins.push_back(allocate_heap_block(64));
        }
        const auto touched = resident_bytes();
        blocks.clear();
        freed = resident_bytes();
        // Of 128 MiB in all, less than 32 MiB may leave while `in_heap` lives; once its scope
        // ends, more than 64 MiB must.
        EXPECT_GT(freed + total / 4, touched);
    }
    EXPECT_LT(resident_bytes() + total / 2, freed);
}

/// The flags of the mapping that holds `address`, as the system lists them.
std::string mapping_flags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        // Only a mapping's header, such as "7f00-7f80 rw-p", parses as two hex numbers with a dash
        // between. The attribute lines below it fail and leave `inside` as the header set it.
        if (std::istringstream range(line); range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return line;
        }
    }
    return {};
}

bool has_huge_pages() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    // The chosen mode stands in brackets, as in "always [madvise] never". An unreadable file
    // leaves `modes` empty and counts as no huge pages.
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

TEST(Heap, WhatTheHeapGrowsByForLargeBlocksAsksForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitiser's heap is not the C library's";
#endif
    if (!has_huge_pages()) GTEST_SKIP() << "the system gives no huge pages";
    // More than the heap holds free from the tests before, so that it grows.
    constexpr std::size_t block_bytes = 24 << 20, count = 4;
    LargeBlocksInHeap in_heap;
    std::vector<HeapBlock> blocks;
    for (std::size_t i = 0; i < count; ++i) blocks.push_back(in_heap.allocate(block_bytes));
    const auto flags = mapping_flags(blocks.back().get() + block_bytes / 2);
    // The flags are short codes set apart by spaces, so the leading space matches only at the
    // start of a code.
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

TEST(Heap, LargeListsGoBackToTheSystemWhileLargeBlocksComeFromTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitiser's heap is not the C library's";
#endif
    // Of a size for huge pages, and of one below it.
    constexpr std::size_t sizes[] = {8 << 20, 2 << 20}, count = 16, total = (sizes[0] + sizes[1]) / 2 * count;
    const LargeBlocksInHeap in_heap;
    std::vector<HeapBlock> pins;
    std::vector<Bulk<std::byte>> lists;
    for (std::size_t i = 0; i < count; ++i) {
        lists.emplace_back(sizes[i % 2], std::byte{1});
        pins.push_back(allocate_heap_block(64));
    }
    const auto touched = resident_bytes();
    lists.clear();
    // Sixteen lists averaging 5 MiB make 80 MiB, of which more than 40 MiB must leave although
    // `in_heap` is still in force.
    EXPECT_LT(resident_bytes() + total / 2, touched);
}

}  // namespace
}  // namespace kestrune
