/*
 * Parses an OBJ file in parallel into flat lists of vertices, corners, face sizes and directives.
 * Continued lines are joined in place, the text is cut at line ends, and a first pass counts the
 * definitions in each piece. The running totals tell each reader where its vertices belong and how
 * many came before, so pieces can be read independently while negative indices still resolve.
 * Faces and directives are gathered by chunk, counted from the chunk's start, and joined in file
 * order at the end.
 */
#include "model-import/obj/statements.hpp"

#include "base/text.hpp"
#include "model-import/chunks.hpp"

namespace kestrune::obj {
namespace {

constexpr std::size_t chunk_size = 1 << 20;

/// How many of each a stretch of the file defines.
struct Counts {
    std::size_t positions = 0;
    std::size_t texcoords = 0;
    std::size_t normals = 0;
};

struct Chunk {
    Bulk<Corner> corners;
    Bulk<std::uint32_t> arities;
    std::vector<Directive> directives;
    /// By the index of their position.
    std::vector<std::pair<std::uint32_t, Vec3>> colors;
};

/// A backslash at the end of a line continues it, except in a comment.
void join_continued_lines(Bytes& file) {
    const auto text = as_text(file);
    // The last continuation looked at, from which the search for a '#' starts, so that long files
    // are not scanned again and again. Nothing before it matters: if it was in a comment, its line
    // break is still there, and if not, no '#' stood before it on its line.
    std::size_t searched = 0;
    for (auto at = text.find('\\'); at != text.npos; at = text.find('\\', at + 1)) {
        const auto rest = text.substr(at + 1);
        const std::size_t break_size = rest.starts_with('\n') ? 1 : rest.starts_with("\r\n") ? 2 : 0;
        if (break_size == 0) continue;
        const auto before = text.substr(searched, at - searched);
        const bool in_comment = contains(before.substr(before.rfind('\n') + 1), "#");
        // Spaces keep the size and all offsets as they are, so `text` stays valid and the search
        // can go on.
        if (!in_comment) std::fill_n(&file[at], 1 + break_size, std::byte{' '});
        searched = at;
    }
}

// Must recognise definitions just as ChunkReader::read_line does, because the file-wide lists are
// sized from these counts and the readers write into them by index.
Counts count_definitions(std::string_view text) {
    Counts counts;
    while (!text.empty()) {
        auto line = take_line(text);
        const auto keyword = take_word(line);
        counts.positions += keyword == "v";
        counts.texcoords += keyword == "vt";
        counts.normals += keyword == "vn";
    }
    return counts;
}

// Takes words off `line` as it goes, so after a failure some of them are gone.
std::optional<Vec3> take_vec3(std::string_view& line) {
    Vec3 vector;
    for (int axis = 0; axis < 3; ++axis) {
        const auto value = parse_float(take_word(line));
        if (!value) return std::nullopt;
        vector[axis] = *value;
    }
    return vector;
}

/// Reads one chunk. Its vertices go straight to their places in the file-wide lists, which a first pass has counted.
class ChunkReader {
public:
    // `before` holds what the earlier chunks define. The counts then rise with each vertex read,
    // and serve both as the next place to write and as the base for negative indices. Chunks fill
    // separate ranges, so they can run side by side as long as the lists are not resized.
    ChunkReader(Statements& file, Counts before) : file_(file), defined_(before) {}

    Result<Chunk> read(std::string_view text) {
        while (!text.empty()) TRY(read_line(take_line(text)));
        return std::move(chunk_);
    }

private:
    Result<> read_line(std::string_view line) {
        const auto keyword = take_word(line);
        if (keyword == "v") return read_position(line);
        if (keyword == "vt") return read_texcoord(line);
        if (keyword == "vn") return read_normal(line);
        if (keyword == "f" || keyword == "l" || keyword == "p") return read_element(keyword.front(), line);
        if (keyword == "o" || keyword == "g") add_directive(Directive::Kind::Name, line);
        if (keyword == "usemtl") add_directive(Directive::Kind::UseMaterial, line);
        if (keyword == "mtllib") add_directive(Directive::Kind::MaterialLibrary, line);
        return {};
    }

    Result<> read_position(std::string_view line) {
        const auto position = take_vec3(line);
        if (!position) return fail("position parse error");
        // A colour needs three more numbers: "v 1 2 3 1 0 0" is a red vertex, while the single
        // extra number of "v 1 2 3 0.5" is passed over.
        if (const auto color = line.empty() ? std::nullopt : take_vec3(line))
            chunk_.colors.emplace_back(defined_.positions, *color);
        file_.positions[defined_.positions++] = *position;
        return {};
    }

    Result<> read_texcoord(std::string_view line) {
        const auto u = parse_float(take_word(line));
        const auto second = take_word(line);
        // A missing second number counts as 0, and a third is ignored.
        const auto v = second.empty() ? 0.0f : parse_float(second);
        if (!u || !v) return fail("texcoord parse error");
        file_.texcoords[defined_.texcoords++] = {*u, *v};
        return {};
    }

    Result<> read_normal(std::string_view line) {
        const auto normal = take_vec3(line);
        if (!normal) return fail("normal parse error");
        file_.normals[defined_.normals++] = *normal;
        return {};
    }

    /// Takes a number and its slash off a corner. A negative index counts back from the `defined` ones.
    static Result<std::uint32_t> take_index(std::string_view& word, std::size_t defined, std::string_view list) {
        // Writers that print every sign put one in front of indices too.
        if (word.size() > 1 && word.front() == '+' && is_ascii_digit(word[1])) word.remove_prefix(1);
        // Stays 0 when no digits are found, as std::from_chars then leaves it alone. An index left
        // out, like the middle one of "1//3", thus becomes `absent`, and so does a written 0.
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        word.remove_prefix(end - word.data());
        if (error == std::errc::result_out_of_range || !(word.empty() || word.front() == '/'))
            return fail("face parse error");
        if (!word.empty()) word.remove_prefix(1);

        if (number == 0) return Corner::absent;
        // Written indices start at 1, so 1 becomes 0. With 5 defined so far, -1 becomes 4, while
        // -6 gives -1 and fails.
        const auto index = number > 0 ? number - 1 : static_cast<std::int64_t>(defined) + number;
        if (index < 0 || index >= Corner::absent) return fail("face {} index out of bounds", list);
        return static_cast<std::uint32_t>(index);
    }

    Result<Corner> parse_corner(std::string_view word) const {
        Corner corner;
        corner.position = TRY(take_index(word, defined_.positions, "vertex"));
        corner.texcoord = TRY(take_index(word, defined_.texcoords, "texcoord"));
        corner.normal = TRY(take_index(word, defined_.normals, "normal"));
        if (!word.empty()) return fail("face parse error");
        // Compared with the total of the whole file, so a face may stand before its vertices. A
        // corner without a position is turned away here too.
        if (corner.position >= file_.positions.size()) return fail("face vertex index out of bounds");
        return corner;
    }

    Result<> read_element(char kind, std::string_view line) {
        auto& corners = chunk_.corners;
        std::uint32_t count = 0;
        for (auto word = take_word(line); !word.empty() && word.front() != '#'; word = take_word(line), ++count) {
            // Repeats the previous corner, so that each segment has two of its own: "l 1 2 3"
            // gives the corners 1 2 2 3 and the arities 2 2.
            if (kind == 'l' && count >= 2) corners.push_back(Corner(corners.back()));
            corners.push_back(TRY(parse_corner(word)));
        }
        if (count == 0) return {};
        // A line of a single corner is stored as a point. A statement without corners has already
        // returned and adds no face.
        if (kind == 'f' || count == 1) {
            chunk_.arities.push_back(count);
        } else {
            chunk_.arities.insert(chunk_.arities.end(), kind == 'l' ? count - 1 : count, kind == 'l' ? 2 : 1);
        }
        return {};
    }

    void add_directive(Directive::Kind kind, std::string_view line) {
        // Both counts are relative to this chunk until `join` adds those of the chunks before it.
        chunk_.directives.push_back({kind, utf8_lossy(trim(line)), chunk_.arities.size(), chunk_.corners.size()});
    }

    Statements& file_;
    Counts defined_;
    Chunk chunk_;
};

/// What stands before each piece, and at the end the totals.
std::vector<Counts> count_before(std::span<const std::string_view> pieces) {
    // The first entry stays zero, as nothing stands before the first piece. Pieces with 3 and 2
    // positions give 0, 3, 5.
    std::vector<Counts> counts(pieces.size() + 1);
    parallel_tasks(pieces.size(), [&](std::size_t i) { counts[i + 1] = count_definitions(pieces[i]); });
    for (std::size_t i = 1; i < counts.size(); ++i) {
        counts[i].positions += counts[i - 1].positions;
        counts[i].texcoords += counts[i - 1].texcoords;
        counts[i].normals += counts[i - 1].normals;
    }
    return counts;
}

void join(std::vector<Chunk>& chunks, Statements& file) {
    std::size_t faces = 0, corners = 0;
    for (auto& chunk : chunks) {
        for (auto& directive : chunk.directives) {
            // The totals do not include this chunk yet. After 10 earlier faces, a directive at
            // face 2 of its chunk moves to 12.
            directive.face += faces;
            directive.corner += corners;
            file.directives.push_back(std::move(directive));
        }
        faces += chunk.arities.size();
        corners += chunk.corners.size();

        // The first chunk with a colour makes the list at full length, and for later ones the
        // resize changes nothing. Without any colour the list stays empty.
        if (!chunk.colors.empty()) file.colors.resize(file.positions.size(), Vec3(std::nanf("")));
        for (const auto& [position, color] : chunk.colors) file.colors[position] = color;
    }
    file.corners = join_chunks(chunks, &Chunk::corners);
    file.arities = join_chunks(chunks, &Chunk::arities);
}

}  // namespace

Result<Statements> parse_statements(Bytes bytes) {
    // Has to come before the split, or a cut could fall inside a continued statement.
    join_continued_lines(bytes);
    const auto pieces = split_at_line_ends(without_byte_order_mark(as_text(bytes)), chunk_size);
    const auto counts = count_before(pieces);

    Statements file;
    file.positions.resize(counts.back().positions);
    file.texcoords.resize(counts.back().texcoords);
    file.normals.resize(counts.back().normals);
    auto chunks = TRY(
        read_chunks<Chunk>(pieces.size(), [&](std::size_t i) { return ChunkReader(file, counts[i]).read(pieces[i]); }));
    // The pieces are views into these bytes and are not used after this point. Releasing them
    // first lowers the memory needed while the chunks are joined.
    bytes = Bytes();

    join(chunks, file);
    // Keeps the numbers of positions and corners within 32 bits and distinct from `absent`.
    if (std::max(file.positions.size(), file.corners.size()) >= Corner::absent) return fail("OBJ file is too large");
    return file;
}

}  // namespace kestrune::obj
