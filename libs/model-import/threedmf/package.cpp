#include "model-import/threedmf/package.hpp"

#include <libdeflate.h>
#include <zip.h>

#include "base/text.hpp"

namespace kestrune::threedmf {
namespace {

constexpr std::uint64_t max_unpacked_size = std::uint64_t{2} << 30;
/// The best that deflate can do.
constexpr std::uint64_t largest_deflate_ratio = 1032;

using Archive = Owned<zip_t, zip_discard>;

Result<Archive> open_archive(ByteSpan package) {
    zip_error_t error;
    zip_error_init(&error);
    const ScopeExit release_error([&] { zip_error_fini(&error); });

    auto* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
    if (Archive archive{source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr}) return archive;
    zip_source_free(source);
    return fail("Invalid 3MF package: {}", zip_error_strerror(&error));
}

/// Nothing unless it gives exactly `size` bytes.
std::optional<Bytes> inflate(ByteSpan packed, std::uint64_t size) {
    if (size / largest_deflate_ratio > packed.size()) return std::nullopt;
    const Owned<libdeflate_decompressor, libdeflate_free_decompressor> inflater(libdeflate_alloc_decompressor());
    Bytes bytes(size);
    if (!inflater || libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(), bytes.data(), size,
                                                   nullptr) != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    return bytes;
}

/// libzip only finds the entry: libdeflate unpacks it three times as fast.
std::optional<Bytes> unpack(zip_t* archive, const zip_stat_t& entry) {
    const Owned<zip_file_t, zip_fclose> file(zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED));
    Bytes packed(entry.comp_size);
    if (!file || zip_fread(file.get(), packed.data(), packed.size()) != static_cast<zip_int64_t>(packed.size()))
        return std::nullopt;

    auto bytes = entry.comp_method == ZIP_CM_STORE ? std::move(packed) : inflate(packed, entry.size);
    if (!bytes || bytes->size() != entry.size || libdeflate_crc32(0, bytes->data(), bytes->size()) != entry.crc)
        return std::nullopt;
    return bytes;
}

}  // namespace

Result<> for_each_model_part(ByteSpan package, FunctionRef<Result<>(std::string_view xml)> read) {
    const auto archive = TRY(open_archive(package));
    auto room = max_unpacked_size;
    // Entries that overlap would have the same bytes unpacked again and again.
    std::uint64_t packed_room = package.size();
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive.get(), 0); ++index) {
        zip_stat_t entry;
        if (zip_stat_index(archive.get(), index, 0, &entry) != 0)
            return fail("Invalid 3MF package: {}", zip_strerror(archive.get()));
        if (!std::string_view(entry.name).ends_with(".model")) continue;

        const auto name = utf8_lossy(entry.name);
        if (entry.encryption_method != ZIP_EM_NONE ||
            (entry.comp_method != ZIP_CM_STORE && entry.comp_method != ZIP_CM_DEFLATE)) {
            return fail("3MF part {} is encrypted or compressed in an unsupported way", name);
        }
        if (entry.size > room) return fail("3MF part {} is too large", name);
        room -= entry.size;
        const auto xml = entry.comp_size <= packed_room ? unpack(archive.get(), entry) : std::nullopt;
        if (!xml) return fail("3MF part {} is damaged", name);
        packed_room -= entry.comp_size;
        if (const auto parsed = read(as_text(*xml)); !parsed)
            return fail("3MF part {}: {}", name, parsed.error().message);
    }
    return {};
}

}  // namespace kestrune::threedmf
