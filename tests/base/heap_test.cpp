#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "base/bulk.hpp"
#include "base/heap.hpp"

namespace kestrune {
namespace {

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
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
            std::memset(blocks.back().get(), 1, block_bytes);
            // Small blocks between the large ones keep the heap from shrinking from its top alone.
            pins.push_back(allocate_heap_block(64));
        }
        const auto touched = resident_bytes();
        blocks.clear();
        freed = resident_bytes();
        EXPECT_GT(freed + total / 4, touched);
    }
    EXPECT_LT(resident_bytes() + total / 2, freed);
}

TEST(Heap, LargeListsGoBackToTheSystemWhileLargeBlocksComeFromTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitiser's heap is not the C library's";
#endif
    constexpr std::size_t list_bytes = 8 << 20, count = 16, total = list_bytes * count;
    const LargeBlocksInHeap in_heap;
    std::vector<HeapBlock> pins;
    std::vector<Bulk<std::byte>> lists;
    for (std::size_t i = 0; i < count; ++i) {
        lists.emplace_back(list_bytes, std::byte{1});
        pins.push_back(allocate_heap_block(64));
    }
    const auto touched = resident_bytes();
    lists.clear();
    EXPECT_LT(resident_bytes() + total / 2, touched);
}

}  // namespace
}  // namespace kestrune
