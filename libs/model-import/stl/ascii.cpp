#include "model-import/stl/ascii.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "model-import/chunks.hpp"

namespace kestrune::stl {
namespace {

/// Exporters differ in their letter case.
bool is_keyword(std::string_view word, std::string_view keyword) {
    return word == keyword || equals_ignore_ascii_case(word, keyword);
}

Result<> expect(std::string_view& text, std::string_view keyword) {
    const auto word = take_word(text);
    if (word.empty()) return fail("EOF while expecting {}", keyword);
    if (!is_keyword(word, keyword)) return fail("expected {} in ascii STL", keyword);
    return {};
}

Result<Vec3> read_vertex(std::string_view& text) {
    TRY(expect(text, "vertex"));
    Vec3 vertex;
    for (int axis = 0; axis < 3; ++axis) {
        const auto value = parse_float(take_word(text));
        if (!value) return fail("{}", text.empty() ? "EOF while expecting vertex" : "invalid vertex in ascii STL");
        vertex[axis] = *value;
    }
    return vertex;
}

/// Takes the next word off `text` when `accepts` it.
template <class Test>
bool take_word_if(std::string_view& text, Test&& accepts) {
    auto rest = text;
    if (!accepts(take_word(rest))) return false;
    text = rest;
    return true;
}

/// The stored normal is not used, whatever its numbers say, and some writers leave out the numbers or the whole of it.
void skip_normal(std::string_view& text) {
    if (!take_word_if(text, [](std::string_view word) { return is_keyword(word, "normal"); })) return;
    for (int axis = 0; axis < 3; ++axis) {
        if (!take_word_if(text, [](std::string_view word) { return !word.empty() && !is_keyword(word, "outer"); }))
            return;
    }
}

Result<> read_facet(std::string_view& text, Bulk<Vec3>& corners) {
    skip_normal(text);
    TRY(expect(text, "outer"));
    TRY(expect(text, "loop"));
    for (int corner = 0; corner < 3; ++corner) corners.push_back(TRY(read_vertex(text)));
    TRY(expect(text, "endloop"));
    return expect(text, "endfacet");
}

/// Whole facets, and the lines that open and close solids between them.
struct Chunk {
    Bulk<Vec3> corners;
    /// Whether a solid is open at its end; nothing when it is blank.
    std::optional<bool> ends_inside_solid;
};

Result<Chunk> read_chunk(std::string_view text) {
    Chunk chunk;
    for (auto word = take_word(text); !word.empty(); word = take_word(text)) {
        if (is_keyword(word, "facet")) {
            TRY(read_facet(text, chunk.corners));
            chunk.ends_inside_solid = true;
        } else if (is_keyword(word, "solid") || is_keyword(word, "endsolid")) {
            take_line(text);
            chunk.ends_inside_solid = is_keyword(word, "solid");
        } else if (chunk.ends_inside_solid != false) {
            // Between solids and after the last one, anything may stand.
            return fail("expected facet or endsolid in ascii STL");
        }
    }
    return chunk;
}

std::vector<std::string_view> split_after_facets(std::string_view text) {
    constexpr std::size_t chunk_size = 1 << 20;

    std::vector<std::string_view> chunks;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n', text.find("endfacet", chunk_size)), text.size());
        chunks.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return chunks;
}

}  // namespace

Result<Bulk<Vec3>> read_ascii_corners(std::string_view text) {
    const auto pieces = split_after_facets(text);
    auto chunks = TRY(read_chunks<Chunk>(pieces.size(), [&](std::size_t i) { return read_chunk(pieces[i]); }));

    bool inside_solid = true;
    for (const auto& chunk : chunks) inside_solid = chunk.ends_inside_solid.value_or(inside_solid);
    if (inside_solid) return fail("EOF while expecting facet or endsolid");
    return join_chunks(chunks, &Chunk::corners);
}

}  // namespace kestrune::stl
