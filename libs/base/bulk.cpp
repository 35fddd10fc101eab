#include "base/bulk.hpp"

#include <sys/mman.h>

#include <cstdlib>

namespace kestrune {

void* allocate_bulk(std::size_t bytes) {
    constexpr std::size_t huge_page_size = std::size_t{2} << 20;

    void* memory = nullptr;
    if (bytes < 2 * huge_page_size) {
        memory = std::malloc(bytes ? bytes : 1);
    } else if (posix_memalign(&memory, huge_page_size, bytes) == 0) {
#ifdef MADV_HUGEPAGE
        madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    }
    if (!memory) throw std::bad_alloc();
    return memory;
}

void free_bulk(void* memory) noexcept { std::free(memory); }

}  // namespace kestrune
