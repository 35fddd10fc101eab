#pragma once

#include "base/byte_reader.hpp"

namespace kestrune::usd {

/// Reads a compressed size and that many bytes, and expands them to at most `max_size`.
Result<Bytes> read_lz4_buffer(ByteReader& in, std::uint64_t max_size);

/// Reads `count` 32-bit integers that are stored as compressed differences.
Result<Bulk<std::int32_t>> read_coded_ints(ByteReader& in, std::uint64_t count);

}  // namespace kestrune::usd
