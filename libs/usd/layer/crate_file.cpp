/*
 * Reads the tables of a crate file into a `CrateFile`. Behind the signature and the version, an
 * offset leads to the list of sections, and the known ones go to their readers in a fixed order,
 * because fields need tokens, field sets need fields, and specs need paths and field sets. Tables
 * refer to one another by index, and an index is checked either while its table is read or by the
 * lookups `token`, `string` and `path`.
 */
#include "usd/layer/crate_file.hpp"

#include <algorithm>

#include "usd/layer/crate_compression.hpp"

namespace kestrune::usd {
namespace {

constexpr std::string_view cut_short = "the crate file is cut short or damaged";
/// Earlier versions store their tables in another way.
constexpr int first_minor_version = 4;
constexpr std::uint64_t max_table_size = 1 << 24;
constexpr std::int32_t end_of_field_set = -1;

Result<std::uint64_t> read_table_size(ByteReader& in) {
    const auto size = TRY(in.u64());
    if (size > max_table_size) return fail("a crate table of {} entries is too large", size);
    return size;
}

Result<> read_tokens(ByteReader& in, CrateFile& file, Path) {
    const auto count = TRY(read_table_size(in));
    // The tokens are views into this text, so it must be in place before the first one is cut and
    // stay unchanged after.
    file.token_text = TRY(read_lz4_buffer(in, TRY(in.u64())));
    auto text = as_text(file.token_text);
    while (file.tokens.size() < count) {
        const auto end = text.find('\0');
        if (end == text.npos) return fail("the crate file has fewer tokens than it says");
        file.tokens.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return {};
}

Result<> read_strings(ByteReader& in, CrateFile& file, Path) {
    file.strings = TRY(in.array<std::uint32_t>(TRY(in.u64())));
    return {};
}

Result<> read_fields(ByteReader& in, CrateFile& file, Path) {
    const auto count = TRY(read_table_size(in));
    const auto names = TRY(read_coded_ints(in, count));
    const auto rep_bytes = TRY(read_lz4_buffer(in, count * sizeof(ValueRep)));
    const auto reps = TRY(ByteReader(rep_bytes, cut_short).array<ValueRep>(count));
    for (std::size_t i = 0; i < count; ++i) {
        // A negative index turns into a huge unsigned one, which `token` rejects.
        const auto name = TRY(file.token(names[i]));
        file.fields.push_back({name, reps[i]});
    }
    return {};
}

Result<> read_field_sets(ByteReader& in, CrateFile& file, Path) {
    file.field_sets = TRY(read_coded_ints(in, TRY(read_table_size(in))));
    for (const auto field : file.field_sets) {
        // Apart from the end mark, negative numbers become too large here and are refused.
        if (field == end_of_field_set || static_cast<std::uint32_t>(field) < file.fields.size()) continue;
        return fail("crate field {} does not exist", field);
    }
    return {};
}

/// `element` is a token's index, negated for a property.
Result<Path> extend_path(const CrateFile& file, Path parent, std::int64_t element) {
    // In 64 bits even the lowest 32-bit number has an absolute value.
    const auto name = TRY(file.token(static_cast<std::uint32_t>(std::abs(element))));
    if (name.size() > max_name_length) return fail("a name in the crate file is too long");
    if (parent.depth() > max_path_depth) return fail("prims are nested too deeply");
    // What lies below a property is a property too, whatever the sign.
    if (element < 0 || parent.is_property()) return parent.property(name);
    // For example, {color=red} becomes a variant named color=red.
    if (name.starts_with('{') && name.ends_with('}')) {
        return parent.append(Path::Kind::Variant, name.substr(1, name.size() - 2));
    }
    return parent.child(name);
}

/// The entries are a tree in depth-first order. Each one's jump says whether a child follows it and where its next
/// sibling is, which is always further on, so one pass can hand every entry its parent.
Result<> read_paths(ByteReader& in, CrateFile& file, Path root) {
    constexpr std::int32_t only_child_follows = -1;
    constexpr std::int32_t only_sibling_follows = 0;

    const auto table_size = TRY(read_table_size(in));
    const auto count = TRY(read_table_size(in));
    // An entry is spread over three lists: where its path goes, what its name is and how the tree
    // continues.
    const auto slots = TRY(read_coded_ints(in, count));
    const auto elements = TRY(read_coded_ints(in, count));
    const auto jumps = TRY(read_coded_ints(in, count));

    // Only the empty path has a slot without an entry.
    file.paths.resize(std::min(table_size, 2 * count + 1));
    std::vector<Path> parents(count);
    for (std::size_t i = 0; i < count; ++i) {
        // No earlier entry has led to this one, so it has no place in the tree.
        if (i > 0 && !parents[i]) continue;
        const auto path = i == 0 ? root : TRY(extend_path(file, parents[i], elements[i]));
        const auto slot = static_cast<std::uint32_t>(slots[i]);
        const auto jump = jumps[i];
        // A jump of 3 at entry 2 puts its child at 3 and its sibling at 5; -1 means just a child
        // at 3, 0 just a sibling at 3, and anything lower neither. As `furthest` is checked
        // against the count, the writes to `parents` below stay inside.
        const std::size_t furthest = jump < only_child_follows ? i : i + std::max(jump, 1);
        if (slot >= file.paths.size() || furthest >= count) return fail("the crate file's paths are damaged");

        file.paths[slot] = path;
        if (jump == only_child_follows || jump > 0) parents[i + 1] = path;
        if (jump >= only_sibling_follows) parents[furthest] = parents[i];
    }
    return {};
}

Result<> read_specs(ByteReader& in, CrateFile& file, Path) {
    // Bounds the search for the end mark, as many specs may point into the same long run of
    // fields.
    constexpr std::size_t max_fields_to_a_spec = 1024;

    const auto count = TRY(read_table_size(in));
    const auto paths = TRY(read_coded_ints(in, count));
    const auto field_sets = TRY(read_coded_ints(in, count));
    const auto kinds = TRY(read_coded_ints(in, count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto path = TRY(file.path(paths[i]));
        // A start that is negative or beyond the table is moved to the table's end, where no end
        // mark can be found and the file is refused.
        const auto start = std::min<std::size_t>(static_cast<std::uint32_t>(field_sets[i]), file.field_sets.size());
        auto fields = std::span(file.field_sets).subspan(start);
        fields = fields.first(std::min(fields.size(), max_fields_to_a_spec));
        const auto end = std::find(fields.begin(), fields.end(), end_of_field_set);
        if (end == fields.end()) return fail("the crate file's fields are damaged");
        // A slot that no entry filled holds an empty path, and a spec there is dropped.
        if (path) file.specs.push_back({path, static_cast<CrateSpecKind>(kinds[i]), {fields.begin(), end}});
    }
    return {};
}

// Taken straight from the file, 32 bytes for each, so the order and width of the members must
// match the format.
struct Section {
    char name[16];
    std::uint64_t start;
    std::uint64_t size;
};

/// Each may use the ones before it.
constexpr std::pair<std::string_view, Result<> (*)(ByteReader&, CrateFile&, Path)> section_readers[] = {
    {"TOKENS", read_tokens},        {"STRINGS", read_strings}, {"FIELDS", read_fields},
    {"FIELDSETS", read_field_sets}, {"PATHS", read_paths},     {"SPECS", read_specs},
};

}  // namespace

Result<ByteReader> CrateFile::reader_at(std::uint64_t offset) const {
    ByteReader in(source.bytes, cut_short);
    TRY(in.seek(offset));
    return in;
}

Result<std::string_view> CrateFile::token(std::uint32_t index) const {
    if (index >= tokens.size()) return fail("crate token {} does not exist", index);
    return tokens[index];
}

Result<std::string_view> CrateFile::string(std::uint32_t index) const {
    if (index >= strings.size()) return fail("crate string {} does not exist", index);
    return token(strings[index]);
}

Result<Path> CrateFile::path(std::uint32_t index) const {
    if (index >= paths.size()) return fail("crate path {} does not exist", index);
    return paths[index];
}

Result<> follow_link(ByteReader& in) {
    // The link counts from its own first byte, so the position is noted before reading: at 100, a
    // value of 24 leads to 124.
    const std::uint64_t start = in.position();
    return in.seek(start + TRY(in.u64()));
}

Result<CrateFile> read_crate_file(const Asset& asset, Path root) {
    CrateFile file{asset};
    auto in = TRY(file.reader_at(crate_signature.size()));
    const auto version = TRY(in.array<std::uint8_t>(8));
    if (version[0] != 0 || version[1] < first_minor_version) {
        return fail("crate version {}.{}.{} is not supported", version[0], version[1], version[2]);
    }
    file.minor_version = version[1];

    TRY(in.seek(TRY(in.u64())));
    const auto sections = TRY(in.array<Section>(TRY(in.u64())));
    // The readers set the order, so sections may lie in any order in the file. Of two with the
    // same name the first counts, and a missing one leaves its table empty.
    for (const auto& [name, read_section] : section_readers) {
        for (const auto& section : sections) {
            // A name that fills all 16 characters has no null at its end.
            if (std::string_view(section.name, strnlen(section.name, sizeof section.name)) != name) continue;
            TRY(in.seek(section.start));
            TRY(read_section(in, file, root));
            break;
        }
    }
    if (file.specs.empty()) return fail("{}", cut_short);
    return file;
}

}  // namespace kestrune::usd
