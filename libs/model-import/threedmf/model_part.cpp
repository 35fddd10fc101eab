#include "model-import/threedmf/model_part.hpp"

#include <expat.h>

#include <algorithm>

#include "base/text.hpp"
#include "model-import/chunks.hpp"

namespace kestrune::threedmf {
namespace {

constexpr std::size_t chunk_size = 1 << 20;
/// The pool parses a piece of a part at a time, so its stretches are small enough to keep every worker busy.
constexpr std::size_t stretch_size = 256 << 10;
// A package holds a thousand empty elements in ten bytes, and each of these costs memory.
constexpr std::size_t max_nesting = 256;
constexpr std::size_t max_entries = 1'000'000;

enum class Tag {
    Document,
    Model,
    Metadata,
    Resources,
    BaseMaterials,
    Base,
    Object,
    Components,
    Component,
    Build,
    Item,
    Mesh,
    Vertices,
    Vertex,
    Triangles,
    Triangle,
    Other
};

Tag child_tag(Tag parent, std::string_view name) {
    struct Rule {
        Tag parent;
        std::string_view name;
        Tag child;
    };
    static constexpr Rule rules[] = {{Tag::Triangles, "triangle", Tag::Triangle},
                                     {Tag::Vertices, "vertex", Tag::Vertex},
                                     {Tag::Document, "model", Tag::Model},
                                     {Tag::Model, "metadata", Tag::Metadata},
                                     {Tag::Model, "resources", Tag::Resources},
                                     {Tag::Resources, "basematerials", Tag::BaseMaterials},
                                     {Tag::BaseMaterials, "base", Tag::Base},
                                     {Tag::Resources, "object", Tag::Object},
                                     {Tag::Object, "mesh", Tag::Mesh},
                                     {Tag::Object, "components", Tag::Components},
                                     {Tag::Components, "component", Tag::Component},
                                     {Tag::Model, "build", Tag::Build},
                                     {Tag::Build, "item", Tag::Item},
                                     {Tag::Mesh, "vertices", Tag::Vertices},
                                     {Tag::Mesh, "triangles", Tag::Triangles}};

    const auto local_name = name.substr(name.rfind(':') + 1);
    for (const auto& rule : rules) {
        if (rule.parent == parent && rule.name == local_name) return rule.child;
    }
    return Tag::Other;
}

/// Names and values in turn, up to a null.
struct Attributes {
    const char** list;

    std::optional<std::string_view> operator[](std::string_view name) const {
        for (auto* pair = list; *pair; pair += 2) {
            if (name == pair[0]) return pair[1];
        }
        return std::nullopt;
    }
    /// An attribute of an extension, whatever the prefix of its namespace.
    std::optional<std::string_view> with_prefix(std::string_view local_name) const {
        for (auto* pair = list; *pair; pair += 2) {
            const std::string_view name = pair[0];
            if (name.ends_with(local_name) && name.size() > local_name.size() &&
                name[name.size() - local_name.size() - 1] == ':') {
                return pair[1];
            }
        }
        return std::nullopt;
    }

    std::string_view trimmed(std::string_view name) const {
        auto text = (*this)[name].value_or("");
        return take_word(text);
    }
    std::optional<std::uint64_t> whole_number(std::string_view name) const {
        return parse_int<std::uint64_t>(trimmed(name));
    }
};

/// Builds a `ModelPart` from the text that it is fed. It keeps its own stack, so nesting costs no recursion.
class PartReader {
public:
    /// To read a stretch of a list, start inside `Tag::Mesh`.
    explicit PartReader(Tag start) : parser_(XML_ParserCreate(nullptr)), open_{start} {
        if (!parser_) throw std::bad_alloc();
        if (start == Tag::Mesh) part.objects.emplace_back();
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(
            parser_.get(),
            [](void* self, const char* name, const char** list) { static_cast<PartReader*>(self)->open(name, {list}); },
            [](void* self, const char*) { static_cast<PartReader*>(self)->open_.pop_back(); });
        // Declarations can give every element a long attribute, and the format forbids them.
        XML_SetStartDoctypeDeclHandler(parser_.get(), [](void* self, auto, auto, auto, int has_declarations) {
            if (has_declarations) static_cast<PartReader*>(self)->stop("it declares a document type of its own");
        });
        XML_SetCharacterDataHandler(parser_.get(), [](void* self, const char* text, int size) {
            auto& reader = *static_cast<PartReader*>(self);
            if (reader.innermost() == Tag::Metadata) reader.part.metadata.back().value.append(text, size);
        });
    }
    PartReader(PartReader&&) = delete;

    Tag innermost() const { return open_.back(); }

    Result<> feed(std::string_view text) {
        for (std::size_t at = 0; at < text.size(); at += chunk_size) TRY(parse(text.substr(at, chunk_size), false));
        return {};
    }
    Result<> finish() { return parse("", true); }

    ModelPart part;

private:
    Result<> parse(std::string_view text, bool is_last) {
        const auto status = XML_Parse(parser_.get(), text.data(), static_cast<int>(text.size()), is_last);
        if (!failure_.empty()) return fail("{}", failure_);
        if (status != XML_STATUS_OK) return fail("invalid XML: {}", XML_ErrorString(XML_GetErrorCode(parser_.get())));
        return {};
    }

    void stop(std::string_view reason) {
        failure_ = reason;
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    void open(std::string_view name, Attributes attributes) {
        const auto tag = child_tag(innermost(), name);
        if (innermost() == Tag::Document && tag != Tag::Model) failure_ = "the root element is not a model";
        if (open_.size() > max_nesting) stop("elements are nested too deeply");
        if (part.objects.size() + part.metadata.size() + placement_count_ > max_entries)
            stop("it has too many objects");
        open_.push_back(tag);
        switch (tag) {
            case Tag::Vertex: return add_vertex(attributes);
            case Tag::Triangle: return add_triangle(attributes);
            case Tag::Object: return add_object(attributes);
            case Tag::Component: part.objects.back().components.push_back(placement_of(attributes)); break;
            case Tag::Item: part.build.push_back(placement_of(attributes)); break;
            case Tag::Model: part.unit = attributes["unit"].value_or(part.unit); break;
            case Tag::Metadata: part.metadata.push_back({std::string(attributes["name"].value_or(""))}); break;
            case Tag::BaseMaterials:
                group_ = attributes.whole_number("id").value_or(0);
                part.base_colors[group_].clear();
                break;
            case Tag::Base:
                if (const auto color = attributes["displaycolor"])
                    part.base_colors[group_].push_back(parse_display_color(*color));
                break;
            default: break;
        }
    }

    void add_object(Attributes attributes) {
        part.objects.push_back({attributes.whole_number("id"), std::optional<std::string>(attributes["name"]),
                                attributes.whole_number("pid"), attributes.whole_number("pindex")});
    }

    Placement placement_of(Attributes attributes) {
        ++placement_count_;
        Placement placement;
        if (const auto id = attributes.whole_number("objectid")) {
            placement.object_id = *id;
        } else {
            failure_ = "a build item or component names no object";
        }
        if (const auto text = attributes["transform"]) {
            const auto transform = parse_transform(*text);
            if (!transform) failure_ = "a transform is not twelve numbers";
            placement.transform = transform.value_or(placement.transform);
        }
        if (const auto path = attributes.with_prefix("path")) placement.part = std::string(*path);
        return placement;
    }

    void add_vertex(Attributes attributes) {
        const auto x = parse_double(attributes.trimmed("x")), y = parse_double(attributes.trimmed("y")),
                   z = parse_double(attributes.trimmed("z"));
        if (x && y && z) {
            part.objects.back().mesh.vertices.emplace_back(*x, *y, *z);
        } else {
            failure_ = "a vertex has an invalid coordinate";
        }
    }

    void add_triangle(Attributes attributes) {
        for (const auto* name : {"v1", "v2", "v3"}) {
            const auto index = attributes.whole_number(name);
            if (!index) failure_ = "a triangle has an invalid vertex index";
            part.objects.back().mesh.indices.push_back(saturating_u32(index.value_or(0)));
        }
    }

    Owned<XML_ParserStruct, XML_ParserFree> parser_;
    std::vector<Tag> open_;
    std::uint64_t group_ = 0;
    std::string_view failure_;
    std::size_t placement_count_ = 0;
};

/// The two lists that make up nearly all of a large part.
struct List {
    Tag tag;
    std::string_view start_tag;
    std::string_view end_tag;
};

constexpr List lists[] = {{Tag::Vertices, "<vertices>", "</vertices>"},
                          {Tag::Triangles, "<triangles>", "</triangles>"}};

/// Each element of a list is one tag, so a stretch holds at most as many elements as it has tag openings: its list is
/// sized once, with no room to spare while the stretches are joined.
void reserve_elements(const List& list, std::string_view stretch, Mesh& mesh) {
    const auto tags = static_cast<std::size_t>(std::ranges::count(stretch, '<'));
    if (list.tag == Tag::Vertices) mesh.vertices.reserve(tags);
    if (list.tag == Tag::Triangles) mesh.indices.reserve(3 * tags);
}

Result<Mesh> parse_stretch(const List& list, std::string_view stretch) {
    PartReader reader(Tag::Mesh);
    reserve_elements(list, stretch, reader.part.objects.back().mesh);
    for (const auto text : {list.start_tag, stretch, list.end_tag}) TRY(reader.feed(text));
    TRY(reader.finish());
    return std::move(reader.part.objects.back().mesh);
}

/// Cuts a stretch of a list's content before tags, and parses each piece as a document of its own. That fails, and
/// adds nothing, when a cut falls inside a comment or an element that is not empty.
bool parse_in_parallel(const List& list, std::string_view content, std::vector<Mesh>& pieces) {
    std::vector<std::string_view> stretches;
    while (!content.empty()) {
        stretches.push_back(content.substr(0, content.find('<', stretch_size)));
        content.remove_prefix(stretches.back().size());
    }
    auto meshes = read_chunks<Mesh>(stretches.size(), [&](std::size_t i) { return parse_stretch(list, stretches[i]); });
    if (!meshes) return false;
    std::ranges::move(*meshes, std::back_inserter(pieces));
    return true;
}

/// Each piece goes as soon as it is copied, so that the pieces and the whole list hardly stand together.
void join_pieces(std::vector<Mesh>& pieces, Mesh& mesh) {
    std::size_t vertices = mesh.vertices.size();
    std::size_t indices = mesh.indices.size();
    for (const auto& piece : pieces) {
        vertices += piece.vertices.size();
        indices += piece.indices.size();
    }
    mesh.vertices.reserve(vertices);
    mesh.indices.reserve(indices);
    for (auto& piece : pieces) {
        mesh.vertices.insert(mesh.vertices.end(), piece.vertices.begin(), piece.vertices.end());
        mesh.indices.insert(mesh.indices.end(), piece.indices.begin(), piece.indices.end());
        piece = {};
    }
    pieces.clear();
}

/// Where the next list starts, and which it is.
std::pair<std::size_t, const List*> next_list(std::string_view text) {
    std::pair<std::size_t, const List*> first{text.npos, nullptr};
    for (const auto& list : lists) {
        if (const auto at = text.find(list.start_tag); at < first.first) first = {at, &list};
    }
    return first;
}

}  // namespace

/// Everything goes to one reader in order, but for the content of long lists, which is parsed on the pool a stretch at
/// a time as it comes. Once a stretch has to be read in order, the rest of its list is too.
struct ModelPartReader::Stream {
    PartReader reader{Tag::Document};
    std::string pending;
    std::size_t taken = 0;
    /// The list whose content is parsed on the pool, and what has been parsed of it.
    const List* list = nullptr;
    std::vector<Mesh> pieces;

    std::string_view rest() const { return std::string_view(pending).substr(taken); }

    Result<> feed(std::size_t length) {
        TRY(reader.feed(rest().substr(0, length)));
        taken += length;
        return {};
    }

    Mesh& mesh() { return reader.part.objects.back().mesh; }

    /// Takes the list's content up to its end or, until its end has come, up to its last tag. False while it waits for
    /// more. Content with no tag to cut it before is read in order once it is longer than a stretch, so that it never
    /// gathers.
    Result<bool> take_list_content(bool is_last) {
        const auto text = rest();
        const auto end = text.find(list->end_tag);
        const auto last_tag = text.rfind('<');
        const auto cut = end != text.npos || is_last ? std::min(end, text.size())
                         : last_tag == text.npos     ? 0
                                                     : last_tag;
        if (cut == 0 && end != 0 && !is_last && text.size() <= chunk_size) return false;

        const auto content = text.substr(0, cut);
        const bool pooled = content.size() > chunk_size && parse_in_parallel(*list, content, pieces);
        if (pooled && end == text.npos) {
            taken += cut;
            return false;
        }
        join_pieces(pieces, mesh());
        list = nullptr;
        if (pooled) {
            taken += cut;
        } else {
            TRY(feed(cut));
        }
        return true;
    }

    Result<> take(bool is_last) {
        for (;;) {
            if (list && !TRY(take_list_content(is_last))) return {};
            const auto [at, next] = next_list(rest());
            if (!next) {
                // A start tag may be cut at the end of what has come.
                constexpr std::size_t longest_start_tag = 11;
                const auto size = rest().size();
                return feed(is_last ? size : size - std::min(size, longest_start_tag - 1));
            }
            TRY(feed(at + next->start_tag.size()));
            if (reader.innermost() == next->tag) list = next;
        }
    }
};

ModelPartReader::ModelPartReader() : stream_(std::make_unique<Stream>()) {}
ModelPartReader::~ModelPartReader() = default;

Result<> ModelPartReader::add(std::string_view text) {
    auto& pending = stream_->pending;
    pending.erase(0, stream_->taken);
    stream_->taken = 0;
    pending += text;
    return stream_->take(false);
}

Result<ModelPart> ModelPartReader::finish() {
    TRY(stream_->take(true));
    TRY(stream_->reader.finish());
    return std::move(stream_->reader.part);
}

Result<ModelPart> parse_model_part(std::string_view xml) {
    ModelPartReader reader;
    TRY(reader.add(xml));
    return reader.finish();
}

std::optional<Mat4> parse_transform(std::string_view text) {
    Mat4 transform(1.0f);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            const auto number = parse_float(take_word(text));
            if (!number) return std::nullopt;
            transform[column][row] = *number;
        }
    }
    if (!take_word(text).empty()) return std::nullopt;
    return transform;
}

Vec3 parse_display_color(std::string_view text) {
    constexpr float light_grey = 0.8f;

    text = trim(text);
    while (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() < 6) return Vec3(light_grey);
    Vec3 color;
    for (int channel = 0; channel < 3; ++channel) {
        const auto byte = parse_int<std::uint8_t>(text.substr(std::size_t{2} * channel, 2), 16);
        color[channel] = srgb_to_linear(byte ? *byte / 255.0f : light_grey);
    }
    return color;
}

}  // namespace kestrune::threedmf
