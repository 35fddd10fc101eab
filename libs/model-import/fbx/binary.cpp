#include "model-import/fbx/binary.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "base/bulk.hpp"
#include "base/parallel.hpp"
#include "base/text.hpp"

namespace kestrune::fbx {
namespace {

constexpr std::size_t file_header_size = fbx_magic.size() + sizeof(std::uint32_t);
constexpr std::uint32_t first_wide_version = 7500;
constexpr std::size_t max_node_depth = 64;
/// A transform or colour property has seven values; longer lists are rare and grow as they are read.
constexpr std::uint64_t usual_property_count = 8;

enum ArrayEncoding : std::uint32_t { Plain, Zlib };

template <class Kept, class Stored>
Result<FbxProperty> read_scalar(ByteReader& in) {
    return FbxProperty(static_cast<Kept>(TRY(in.read<Stored>())));
}

Result<ByteSpan> read_counted_bytes(ByteReader& in) { return in.bytes(TRY(in.u32())); }

template <class Visit>
void visit_nodes(FbxNode& node, Visit& visit) {
    visit(node);
    for (auto& child : node.children) visit_nodes(child, visit);
}

/// Arrays from this size on are decoded one at a time, largest first: each keeps a thread busy long enough on its own,
/// and so only one of them stands at its stored width beside what is left of the file.
constexpr std::size_t large_array = std::size_t{16} << 20;

/// Keeps a list of doubles as floats, in the first half of its bytes, and hands the rest back.
void narrow_to_floats(FbxArray& array) {
    if (array.type != 'd') return;
    const auto count = array.decoded.size() / sizeof(double);
    auto* bytes = array.decoded.data();
    const auto narrow = [&](std::size_t i) {
        const auto value = static_cast<float>(load_le<double>(bytes + i * sizeof(double)));
        std::memcpy(bytes + i * sizeof(float), &value, sizeof value);
    };
    // Float i goes where double i / 2 was. So the doubles from m to 2m are narrowed together, on the pool, once those
    // below m, which they overwrite, have been.
    if (count > 0) narrow(0);
    for (std::size_t first = 1; first < count; first *= 2) {
        parallel_for(std::min(first, count - first), [&](std::size_t i) { narrow(first + i); });
    }
    array.decoded.resize(count * sizeof(float));
    let_pages_go(std::span(bytes, array.decoded.capacity()).subspan(array.decoded.size()));
    array.type = 'f';
}

Result<> decode_whole(FbxArray& array, DocumentForm form) {
    TRY(decode_fbx_array(array, decoded_size_limit(array)));
    if (array.is_compressed && array.decoded.size() < array.count) {
        return fail("FBX compressed array decompressed to fewer bytes than expected");
    }
    if (form == DocumentForm::ForImport) {
        let_pages_go(array.stored);
        narrow_to_floats(array);
    }
    return {};
}

/// What an array keeps once it is decoded, less the stored bytes that it hands back then.
std::int64_t lasting_growth(const FbxArray& array, DocumentForm form) {
    const auto decoded = static_cast<std::int64_t>(decoded_size_limit(array));
    if (form == DocumentForm::AsStored) return decoded;
    const auto kept = array.type == 'd' ? decoded / 2 : decoded;
    return kept - static_cast<std::int64_t>(array.stored.size());
}

/// Decodes the largest array, the first, and beside it, one after another, those of the others that together decode
/// to at most half of its size and keep at most a sixty-fourth of it beyond what they hand back: inflating at about its
/// speed, they are done before it has written half of its bytes, so the peak stays about that of the largest alone.
/// Real arrays that compress little, which are narrowed, are the usual ones. Returns the others, in their order.
Result<std::vector<FbxArray*>> decode_largest(std::span<FbxArray* const> arrays, DocumentForm form) {
    constexpr std::size_t growth_share = 64;
    const auto largest = decoded_size_limit(*arrays.front());
    const auto most_growth = static_cast<std::int64_t>(largest / growth_share);
    std::vector<FbxArray*> beside, rest;
    std::size_t decoded_beside = 0;
    std::int64_t growth_beside = 0;
    for (auto* array : arrays.subspan(1)) {
        const auto size = decoded_size_limit(*array);
        const auto growth = lasting_growth(*array, form);
        if (decoded_beside + size > largest / 2 || growth_beside + growth > most_growth) {
            rest.push_back(array);
            continue;
        }
        beside.push_back(array);
        decoded_beside += size;
        growth_beside += growth;
    }
    TRY(try_parallel_tasks(2, [&](std::size_t lane) -> Result<> {
        if (lane == 0) return decode_whole(*arrays.front(), form);
        for (auto* array : beside) TRY(decode_whole(*array, form));
        return {};
    }));
    return rest;
}

/// Records whose arrays an import never reads: the edges of a mesh, which its polygons give again.
constexpr std::array<std::string_view, 1> unread_on_import{"Edges"};

/// Leaves the arrays of the records that an import never reads as they are stored, and hands their bytes back.
void skip_unread_arrays(FbxNode& root, std::vector<FbxArray*>& arrays) {
    std::unordered_set<const FbxArray*> unread;
    auto find_unread = [&](FbxNode& node) {
        if (std::ranges::find(unread_on_import, node.name) == unread_on_import.end()) return;
        for (const auto& property : node.properties) {
            if (const auto* array = std::get_if<std::unique_ptr<FbxArray>>(&property)) {
                let_pages_go((*array)->stored);
                unread.insert(array->get());
            }
        }
    };
    visit_nodes(root, find_unread);
    std::erase_if(arrays, [&](const FbxArray* array) { return unread.contains(array); });
}

Result<> decode_arrays(std::vector<FbxArray*> arrays, ExpansionBudget& budget, DocumentForm form) {
    for (const auto* array : arrays) TRY(budget.spend(decoded_size_limit(*array)));
    std::ranges::sort(arrays, std::greater(), [](const FbxArray* array) { return decoded_size_limit(*array); });
    const auto is_large = [](const FbxArray* array) { return decoded_size_limit(*array) >= large_array; };
    if (!arrays.empty() && is_large(arrays.front())) arrays = TRY(decode_largest(arrays, form));
    const auto large = std::ranges::find_if_not(arrays, is_large);
    for (auto* array : std::span(arrays.begin(), large)) TRY(decode_whole(*array, form));
    const std::span rest(large, arrays.end());
    return try_parallel_tasks(rest.size(), [&](std::size_t i) { return decode_whole(*rest[i], form); });
}

}  // namespace

std::optional<std::uint32_t> read_fbx_version(ByteSpan file) {
    if (file.size() < file_header_size || !as_text(file).starts_with(fbx_magic)) return std::nullopt;
    return load_le<std::uint32_t>(file.data() + fbx_magic.size());
}

FbxCursor::FbxCursor(ByteSpan file, std::uint32_t version, UnknownTypes unknown_types)
    : in_(file, "Unexpected end of FBX data"),
      wide_headers_(version >= first_wide_version),
      unknown_types_(unknown_types) {
    in_.seek(std::min(file_header_size, file.size()));
}

Result<std::optional<FbxNode>> FbxCursor::next() {
    const std::size_t record_header_size = 3 * (wide_headers_ ? sizeof(std::uint64_t) : sizeof(std::uint32_t)) + 1;
    // The closing record may be missing or short; anything else of that length is a record that was cut off.
    if (in_.remaining() < record_header_size && as_text(in_.rest()).find_first_not_of('\0') == std::string_view::npos) {
        return std::nullopt;
    }
    return read_fbx_node(0);
}

Result<std::optional<FbxNode>> FbxCursor::read_fbx_node(std::size_t depth) {
    const auto end_offset = TRY(read_header_field());
    const auto property_count = TRY(read_header_field());
    [[maybe_unused]] const auto property_bytes = TRY(read_header_field());
    const auto name_length = TRY(in_.u8());
    const bool closes_list = end_offset == 0 && name_length == 0;
    if (closes_list) return std::nullopt;
    if (depth >= max_node_depth) return fail("FBX node nesting exceeds the supported depth of {}", max_node_depth);

    FbxNode node;
    node.name = as_text(TRY(in_.bytes(name_length)));
    node.properties.reserve(std::min(property_count, usual_property_count));
    while (node.properties.size() < property_count) node.properties.push_back(TRY(read_property()));

    while (in_.position() < end_offset) {
        auto child = TRY(read_fbx_node(depth + 1));
        if (!child) break;
        node.children.push_back(*std::move(child));
    }
    if (end_offset != 0 && in_.position() != end_offset) {
        return fail("FBX scope length mismatch for element '{}' (expected {}, got {})", utf8_lossy(node.name),
                    end_offset, in_.position());
    }
    return node;
}

Result<std::uint64_t> FbxCursor::read_header_field() {
    if (wide_headers_) return in_.u64();
    return TRY(in_.u32());
}

Result<FbxProperty> FbxCursor::read_property() {
    const auto code = TRY(in_.u8());
    switch (code) {
        case 'Z': return read_scalar<std::int64_t, std::int8_t>(in_);
        case 'C': return read_scalar<std::int64_t, std::uint8_t>(in_);
        case 'Y': return read_scalar<std::int64_t, std::int16_t>(in_);
        case 'I': return read_scalar<std::int64_t, std::int32_t>(in_);
        case 'L': return read_scalar<std::int64_t, std::int64_t>(in_);
        case 'F': return read_scalar<double, float>(in_);
        case 'D': return read_scalar<double, double>(in_);
        case 'B': return read_scalar<bool, std::uint8_t>(in_);
        case 'S': return FbxProperty(as_text(TRY(read_counted_bytes(in_))));
        case 'R': return FbxProperty(TRY(read_counted_bytes(in_)));
        case 'b':
        case 'c':
        case 'i':
        case 'l':
        case 'f':
        case 'd': return read_fbx_array(static_cast<char>(code));
    }
    if (unknown_types_ == UnknownTypes::Keep) return FbxProperty(UnknownProperty{code});
    return fail("Unsupported FBX property type '{}'", UnknownProperty{code}.character());
}

Result<FbxProperty> FbxCursor::read_fbx_array(char type) {
    const auto count = TRY(in_.u32());
    const auto encoding = TRY(in_.u32());
    const auto stored = TRY(read_counted_bytes(in_));
    if (encoding != Plain && encoding != Zlib) return fail("Unsupported FBX array encoding {}", encoding);

    auto array = std::make_unique<FbxArray>(FbxArray{type, count, encoding == Zlib, stored});
    arrays_.push_back(array.get());
    return FbxProperty(std::move(array));
}

Result<FbxDocument> read_fbx_document(ByteSpan file, std::uint32_t version, ExpansionBudget& budget,
                                      DocumentForm form) {
    FbxDocument document{{.name = "ROOT"}, version};
    FbxCursor cursor(file, version);
    while (auto record = TRY(cursor.next())) document.root.children.push_back(*std::move(record));
    auto arrays = cursor.take_arrays();
    if (form == DocumentForm::ForImport) skip_unread_arrays(document.root, arrays);
    TRY(decode_arrays(std::move(arrays), budget, form));
    return document;
}

void keep_own_bytes(FbxDocument& document) {
    std::size_t size = 0;
    auto measure = [&](FbxNode& node) {
        size += node.name.size();
        for (const auto& property : node.properties) {
            if (const auto* text = std::get_if<std::string_view>(&property)) size += text->size();
            if (const auto* bytes = std::get_if<ByteSpan>(&property)) size += bytes->size();
        }
    };
    visit_nodes(document.root, measure);

    document.own_bytes = std::make_unique_for_overwrite<std::byte[]>(size);
    auto* next = document.own_bytes.get();
    const auto keep = [&](ByteSpan bytes) {
        if (bytes.empty()) return ByteSpan();
        std::memcpy(next, bytes.data(), bytes.size());
        return ByteSpan(std::exchange(next, next + bytes.size()), bytes.size());
    };
    auto move_into_own_bytes = [&](FbxNode& node) {
        node.name = as_text(keep(as_bytes(node.name)));
        for (auto& property : node.properties) {
            if (auto* text = std::get_if<std::string_view>(&property)) *text = as_text(keep(as_bytes(*text)));
            if (auto* bytes = std::get_if<ByteSpan>(&property)) *bytes = keep(*bytes);
            if (auto* array = std::get_if<std::unique_ptr<FbxArray>>(&property)) (*array)->stored = {};
        }
    };
    visit_nodes(document.root, move_into_own_bytes);
}

}  // namespace kestrune::fbx
