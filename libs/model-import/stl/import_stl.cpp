#include "model-import/stl/import_stl.hpp"

#include <algorithm>

#include "base/byte_reader.hpp"
#include "base/file.hpp"
#include "base/parallel.hpp"
#include "base/text.hpp"
#include "model-import/flat_scene.hpp"
#include "model-import/normals.hpp"
#include "model-import/stl/ascii.hpp"

namespace kestrune {
namespace {

constexpr std::size_t header_size = 80;
constexpr std::size_t preamble_size = header_size + sizeof(std::uint32_t);
/// A normal, three corners and two bytes of attributes.
constexpr std::size_t face_record_size = 50;
constexpr std::string_view ascii_keyword = "solid";
/// Faces are read and measured in blocks of this many, each by one thread while its records are still in the cache.
constexpr std::size_t faces_per_block = 4096;

/// What a range of positions spans.
struct Extent {
    Aabb bounds;
    // Stays zero until it meets an infinity or a NaN.
    Vec3 poison{0.0f};

    void add(Vec3 position) {
        bounds.add(position);
        poison += position * 0.0f;
    }
    void add(const Extent& other) {
        bounds.add(other.bounds);
        poison += other.poison;
    }
    /// Nothing when there are no positions, or when any coordinate or size is not finite.
    std::optional<Vec3> size() const {
        return is_finite(poison) && is_finite(bounds.size()) ? std::optional(bounds.size()) : std::nullopt;
    }
};

/// Three corners to a face, as the file gives them. The window draws each face with its own normal and numbers the
/// corners in order, so neither is kept for it.
struct FlatFaces {
    Bulk<Vec3> corners;
    Extent extent;
};

struct Solid {
    FlatFaces faces;
    StlDetails details;
};

/// The window and the diagnostic number the corners in 32 bits.
Result<> check_corner_count(std::uint64_t corners) {
    if (corners > UINT32_MAX) return fail("STL file has too many faces");
    return {};
}

/// What the corners of the faces in [first, end) span.
Extent extent_of(std::span<const Vec3> corners, std::size_t first, std::size_t end) {
    Extent extent;
    for (auto corner = 3 * first; corner < 3 * end; ++corner) extent.add(corners[corner]);
    return extent;
}

/// Each face's own normal at its three corners, whatever the file stores.
Bulk<Vec3> face_normals(std::span<const Vec3> corners) {
    constexpr float min_normal_length = 1e-10f;

    Bulk<Vec3> normals(corners.size());
    parallel_for(corners.size() / 3, [&](std::size_t face) {
        const auto* const abc = &corners[3 * face];
        const auto normal = normal_if_longer(area_normal(abc[0], abc[1], abc[2]), min_normal_length);
        std::fill_n(&normals[3 * face], 3, normal);
    });
    return normals;
}

/// Calls `fill(first, count, corners)` to put the corners of each block of faces in place, on the pool, and measures
/// the block at once.
template <class Fill>
Result<FlatFaces> flat_faces(Bulk<Vec3> corners, const Fill& fill) {
    TRY(check_corner_count(corners.size()));
    const auto face_count = corners.size() / 3;
    FlatFaces faces{std::move(corners)};
    std::vector<Extent> extents((face_count + faces_per_block - 1) / faces_per_block);
    TRY(try_parallel_tasks(extents.size(), [&](std::size_t block) -> Result<> {
        const auto first = block * faces_per_block;
        const auto count = std::min(faces_per_block, face_count - first);
        TRY(fill(first, count, faces.corners));
        extents[block] = extent_of(faces.corners, first, first + count);
        return {};
    }));
    for (const auto& extent : extents) faces.extent.add(extent);
    return faces;
}

/// The keyword, in any letter case, and then white space or nothing. Many binary headers begin with it too; the size
/// of the file tells them apart.
bool is_ascii_stl(ByteSpan preamble, std::uint64_t file_size) {
    const auto text = as_text(preamble);
    const auto keyword = text.substr(0, ascii_keyword.size());
    if (!equals_ignore_ascii_case(keyword, ascii_keyword)) return false;
    if (text.size() > keyword.size() && !is_ascii_space(text[keyword.size()])) return false;
    if (preamble.size() < preamble_size) return true;
    return file_size != preamble_size + face_record_size * load_le<std::uint32_t>(&preamble[header_size]);
}

Result<Solid> read_ascii(const std::string& path) {
    const auto bytes = TRY(read_file(path));
    auto text = as_text(bytes);
    const auto in_place = [](std::size_t, std::size_t, Bulk<Vec3>&) -> Result<> { return {}; };
    Solid solid{TRY(flat_faces(TRY(stl::read_ascii_corners(text)), in_place))};
    const auto name = trim(take_line(text).substr(ascii_keyword.size()));
    if (!name.empty()) solid.details.solid_name = utf8_lossy(name);
    return solid;
}

/// Block by block through the cache, so that the file never needs memory of its own.
Result<FlatFaces> read_binary_faces(const File& file, std::size_t face_count) {
    TRY(check_corner_count(3 * std::uint64_t{face_count}));
    const auto read_block = [&](std::size_t first, std::size_t count, Bulk<Vec3>& corners) -> Result<> {
        Bytes records(count * face_record_size);
        TRY(file.read_at(preamble_size + first * face_record_size, records));
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(&corners[3 * (first + i)], &records[i * face_record_size + sizeof(Vec3)], 3 * sizeof(Vec3));
        }
        return {};
    };
    return flat_faces(Bulk<Vec3>(3 * face_count), read_block);
}

Result<Solid> read_binary(const File& file, ByteSpan preamble) {
    if (preamble.empty()) return fail("empty file?");
    ByteReader in(preamble, "EOF while reading binary STL header");
    const auto header = TRY(in.bytes(header_size));
    const auto count = TRY(in.u32());
    // The count is the file's own claim: check it before it sizes anything.
    const auto capacity = (file.size() - preamble_size) / face_record_size;
    if (count > capacity) return fail("binary STL face count {} exceeds file capacity ({})", count, capacity);

    auto faces = TRY(read_binary_faces(file, count));
    return Solid{std::move(faces), {.header = stl_header_text(header.first<header_size>()), .binary = true}};
}

Result<Solid> read_solid(const std::string& path) {
    const auto file = TRY(File::open(path));
    Bytes preamble(std::min<std::uint64_t>(preamble_size, file.size()));
    TRY(file.read_at(0, preamble));
    if (!is_ascii_stl(preamble, file.size())) return read_binary(file, preamble);
    // A binary file with bytes after its faces may begin like text. What the text reader says of a file that the
    // binary reader cannot read either is the more useful message.
    auto text = read_ascii(path);
    if (text || preamble.size() < preamble_size) return text;
    auto binary = read_binary(file, preamble);
    return binary ? std::move(binary) : std::move(text);
}

}  // namespace

std::optional<std::string> stl_header_text(std::span<const std::byte, 80> header) {
    constexpr std::string_view padding("\0\t\n\f\r ", 6);

    auto text = as_text(header);
    const auto first = text.find_first_not_of(padding);
    if (first == text.npos || !is_valid_utf8(text)) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(padding) + 1 - first);
    for (auto rest = text; !rest.empty();) {
        const auto character = take_code_point(rest);
        if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) return std::nullopt;
    }
    return std::string(text);
}

Result<ImportedModel> import_stl(const std::string& path) {
    auto [faces, details] = TRY(read_solid(path));
    details.dimensions = faces.extent.size();
    const ImportedPrimitive primitive{.positions = std::move(faces.corners)};

    auto scene = single_mesh_scene("STL Mesh", primitive);
    auto summary = TRY(summarize_flat_scene("STL", scene));
    summary.stl = std::move(details);
    summary.vertices = saturating_u32(primitive.positions.size());
    summary.tri_faces = summary.vertices / 3;

    auto model = make_imported_model(path, std::move(scene), std::move(summary));
    model.diagnostic_mesh = [positions = primitive.positions] {
        return DiagnosticMesh{"STL mesh", positions, face_normals(positions), {}, true};
    };
    return model;
}

}  // namespace kestrune
