#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The C library's heap, next to the mapped blocks of `return_large_blocks_when_freed` (base/bulk.hpp).

namespace kestrune {

struct FreeHeapBlock {
    void operator()(std::byte* block) const noexcept;
};
/// Memory of the heap, taken on the calling thread and left unset.
using HeapBlock = std::unique_ptr<std::byte[], FreeHeapBlock>;
HeapBlock allocate_heap_block(std::size_t bytes);

/// While it lives, blocks of up to 32 MB come from the heap and those freed stay there, faulted in, for the next ones.
/// Once it ends, large blocks are mapped and returned again, and the heap gives back the pages it holds free. One at a
/// time: another thread's large blocks come from the heap meanwhile too.
class LargeBlocksInHeap {
public:
    LargeBlocksInHeap();
    ~LargeBlocksInHeap();
    LargeBlocksInHeap(const LargeBlocksInHeap&) = delete;
    LargeBlocksInHeap& operator=(const LargeBlocksInHeap&) = delete;

    /// As `allocate_heap_block`. Meanwhile the heap grows in steps of the largest block and asks for the pages of each
    /// step as huge pages, where the system has them: one fault brings in 2 MB, and giving them back costs a fraction.
    /// A textured scene, whose device copies of its images take some 500 MB of the heap, ends 100 ms sooner of 860,
    /// most of them in giving its pages back at the end.
    HeapBlock allocate(std::size_t bytes);

private:
    /// How far the heap reached when its pages were last asked for.
    std::uintptr_t advised_end_ = 0;
};

/// Gives the system the pages of the heap that are free, where they are many: blocks freed in its middle keep theirs
/// otherwise. Cheap where they are few.
void return_free_heap_pages();

}  // namespace kestrune
