#include "model-import/fbx/array.hpp"

#include <libdeflate.h>
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <optional>

#include "base/function.hpp"
#include "base/math.hpp"

namespace kestrune::fbx {
namespace {

/// No deflate stream gives more bytes than this for one of its own.
constexpr std::size_t largest_deflate_ratio = 1032;

/// The fast way, which works only for a sound stream that ends within `out`.
std::optional<std::size_t> inflate_whole(ByteSpan stream, std::span<std::byte> out) {
    const Owned<libdeflate_decompressor, libdeflate_free_decompressor> inflater(libdeflate_alloc_decompressor());
    std::size_t size = 0;
    if (!inflater || libdeflate_zlib_decompress(inflater.get(), stream.data(), stream.size(), out.data(), out.size(),
                                                &size) != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    return size;
}

/// Stops when `out` is full, and says what is wrong with a damaged stream.
Result<std::size_t> inflate_start(ByteSpan stream, std::span<std::byte> out) {
    z_stream inflater{};
    inflater.next_in = reinterpret_cast<const Bytef*>(stream.data());
    inflater.avail_in = saturating_u32(stream.size());
    inflater.next_out = reinterpret_cast<Bytef*>(out.data());
    inflater.avail_out = saturating_u32(out.size());
    if (inflateInit(&inflater) != Z_OK) return fail("out of memory");
    const ScopeExit release([&] { inflateEnd(&inflater); });

    const int status = inflate(&inflater, Z_FINISH);
    if (status == Z_STREAM_END || (status == Z_BUF_ERROR && inflater.avail_out == 0)) return inflater.total_out;
    return fail("corrupt deflate stream: {}", inflater.msg ? inflater.msg : "it ends early");
}

}  // namespace

std::size_t decoded_size_limit(const FbxArray& array) {
    if (!array.is_compressed) return array.stored.size();
    return std::min(array.count * array.element_size(), array.stored.size() * largest_deflate_ratio);
}

Result<> decode_fbx_array(FbxArray& array, std::size_t max_bytes) {
    const auto size = std::min(max_bytes, decoded_size_limit(array));
    if (!array.is_compressed || size == 0) {
        array.decoded = to_bytes(array.stored.first(size));
        return {};
    }
    array.decoded.resize(size);
    auto inflated = inflate_whole(array.stored, array.decoded);
    if (!inflated) inflated = TRY(inflate_start(array.stored, array.decoded));
    array.decoded.resize(*inflated);
    return {};
}

}  // namespace kestrune::fbx
