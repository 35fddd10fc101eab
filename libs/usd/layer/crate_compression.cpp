/*
 * Expands LZ4 buffers and, on top of that, lists of integers stored as differences. Sizes found in
 * the data are checked or capped before memory is set aside for them.
 */
#include "usd/layer/crate_compression.hpp"

#include <lz4.h>

#include <algorithm>

namespace kestrune::usd {
namespace {

/// No LZ4 block expands by more.
constexpr std::uint64_t max_lz4_ratio = 255;
constexpr std::uint64_t max_expanded_size = std::uint64_t{1} << 30;
// At worst an integer takes 4 bytes and 2 bits, so 2^27 of them need 544 MiB and stay below the
// cap of 1 GiB.
constexpr std::uint64_t max_coded_ints = max_expanded_size / 8;

Result<std::size_t> expand_block(ByteSpan block, std::span<std::byte> into) {
    if (block.size() > LZ4_MAX_INPUT_SIZE) return fail("a compressed block is too large");
    const int size = LZ4_decompress_safe(as_text(block).data(), reinterpret_cast<char*>(into.data()),
                                         static_cast<int>(block.size()), static_cast<int>(into.size()));
    if (size < 0) return fail("compressed data is damaged");
    return static_cast<std::size_t>(size);
}

}  // namespace

Result<Bytes> read_lz4_buffer(ByteReader& in, std::uint64_t max_size) {
    ByteReader buffer(TRY(in.bytes(TRY(in.u64()))), "compressed data is cut short");
    if (max_size == 0) return Bytes();
    // The input limits the output as well: 10 bytes give at most 2550, whatever `max_size` allows.
    Bytes expanded(std::min({max_size, max_expanded_size, buffer.size() * max_lz4_ratio}));

    const auto chunk_count = TRY(buffer.u8());
    // A count of 0 means a single block that fills the rest; otherwise each chunk has its own size
    // in front and expands right behind the one before.
    std::size_t size = chunk_count == 0 ? TRY(expand_block(buffer.rest(), expanded)) : 0;
    for (int chunk = 0; chunk < chunk_count; ++chunk) {
        const auto block = TRY(buffer.bytes(TRY(buffer.u32())));
        size += TRY(expand_block(block, std::span(expanded).subspan(size)));
    }
    expanded.resize(size);
    return expanded;
}

Result<Bulk<std::int32_t>> read_coded_ints(ByteReader& in, std::uint64_t count) {
    if (count > max_coded_ints) return fail("a list of {} integers is too long", count);
    const auto code_bytes = (count + 3) / 4;
    const auto expanded = TRY(read_lz4_buffer(in, count ? sizeof(std::int32_t) * (1 + count) + code_bytes : 0));
    if (count == 0) return Bulk<std::int32_t>();

    ByteReader coded(expanded, "a list of integers is cut short");
    const auto common_difference = TRY(coded.i32());
    const auto codes = TRY(coded.bytes(code_bytes));
    Bulk<std::int32_t> values(count);
    // Unsigned, so that sums wrap around where signed ones would overflow.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A code has 2 bits, lowest first, so integer 5 uses bits 2 and 3 of the second byte. With
        // a common difference of 1, the codes 0, 0, 1 and a stored 5 give 1, 2 and 7.
        switch (std::to_integer<int>(codes[i / 4] >> (i % 4 * 2)) & 3) {
            case 0: value += common_difference; break;
            case 1: value += TRY(coded.i8()); break;
            case 2: value += TRY(coded.i16()); break;
            default: value += TRY(coded.i32()); break;
        }
        values[i] = static_cast<std::int32_t>(value);
    }
    return values;
}

}  // namespace kestrune::usd
