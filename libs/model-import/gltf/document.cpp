/*
 * Parses glTF JSON and copies what it needs into a `Document`. `parse_document` turns down text
 * that does not parse and files of a kind it cannot read, then `read_document` walks the tree
 * through `Value`, a pointer into the parsed JSON. From there on nothing fails: a member that is
 * missing or of the wrong type becomes absent, zero or a default. The lengths of the lists are
 * taken first, as `Limits`, and most indices are tested against them while they are read, so later
 * code can follow those links without a test of its own.
 */
#include "model-import/gltf/document.hpp"

#include <nlohmann/json.hpp>

#include "base/text.hpp"

namespace kestrune::gltf {
namespace {

using Json = nlohmann::json;

/// A JSON value that may be missing. Asking it for something that it is not gives nothing.
class Value {
public:
    // Implicit, so that the lookups below can return a plain pointer or nothing. The JSON is not
    // owned and must outlive the `Value`.
    Value(const Json* json = nullptr) : json_(json) {}

    // Tells only that the member is there. A JSON `null` or an empty object counts as present.
    explicit operator bool() const { return json_ != nullptr; }
    bool is_object() const { return json_ && json_->is_object(); }
    bool is_array() const { return json_ && json_->is_array(); }

    // A lookup in something missing gives something missing, so chains such as
    // `sparse["indices"]["bufferView"]` need no test at each step.
    Value operator[](const char* key) const {
        if (!is_object()) return {};
        const auto member = json_->find(key);
        return member == json_->end() ? nullptr : &*member;
    }

    // 0 for anything but an array, objects included. Loops over a member of the wrong type thus do
    // nothing.
    std::size_t size() const { return is_array() ? json_->size() : 0; }
    Value at(Link index) const { return index && *index < size() ? &(*json_)[*index] : nullptr; }

    bool is_true() const { return json_ && json_->is_boolean() && json_->get<bool>(); }

    std::optional<std::string> text() const {
        if (!json_ || !json_->is_string()) return std::nullopt;
        return json_->get<std::string>();
    }

    std::optional<std::uint64_t> whole_number() const {
        // The parser marks only integers written without a sign or fraction as unsigned, so -1 and
        // 2.0 both give nothing.
        if (!json_ || !json_->is_number_unsigned()) return std::nullopt;
        return json_->get<std::uint64_t>();
    }

    float number_or(float fallback) const { return json_ && json_->is_number() ? json_->get<float>() : fallback; }

    template <class Vector>
    Vector vector_or(Vector fallback) const {
        // A list of the wrong length is dropped whole, but a wrong entry costs only itself: `[1,
        // "x", 3]` over a fallback of zeros gives 1, 0, 3.
        if (size() != std::size_t{Vector::length()}) return fallback;
        for (int i = 0; i < Vector::length(); ++i) fallback[i] = at(i).number_or(fallback[i]);
        return fallback;
    }

    // The test that links rest on. Because the limit is the length of the list pointed into, a
    // link that is present can be used as a subscript. With an empty list no index passes.
    Link index_below(std::size_t limit) const {
        const auto index = whole_number();
        return index && *index < limit ? Link(*index) : std::nullopt;
    }

    // Gives one item for each entry, even a malformed one. Dropping entries would shift the later
    // ones, and the file's indices would then point at the wrong items.
    template <class Read>
    auto map(Read&& read) const {
        std::vector<decltype(read(Value()))> items;
        items.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) items.push_back(read(at(i)));
        return items;
    }

private:
    const Json* json_;
};

/// The lengths of the lists that indices point into.
struct Limits {
    // `read_document` fills these by position, so a change of order here must be made there too.
    std::size_t buffers, views, accessors, samplers, textures, materials, meshes, nodes, skins;
};

// Leaves out bad entries, which moves the later ones up. That suits children and roots, where the
// position has no meaning, but not joints, which `read_skin` reads by itself.
std::vector<std::size_t> read_indices(Value list, std::size_t limit) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (const auto index = list.at(i).index_below(limit)) indices.push_back(*index);
    }
    return indices;
}

// Zero stands for both missing and malformed. For a stride it means tightly packed, and for a
// count that there are no elements.
std::uint64_t size_or_zero(Value value) { return value.whole_number().value_or(0); }

BufferView read_view(Value view, const Limits& limits) {
    return {.buffer = view["buffer"].index_below(limits.buffers),
            .offset = size_or_zero(view["byteOffset"]),
            .length = size_or_zero(view["byteLength"]),
            .stride = size_or_zero(view["byteStride"])};
}

std::optional<ComponentType> read_component_type(Value code) {
    using enum ComponentType;
    for (const auto type : {Int8, Uint8, Int16, Uint16, Uint32, Float}) {
        // The enumerators have the values of the file's codes, so no table is needed. A missing
        // code equals none of them.
        if (code.whole_number() == static_cast<std::uint64_t>(type)) return type;
    }
    return std::nullopt;
}

// 0 marks a type that is not supported, such as "MAT3", or a missing one. No typed read asks for a
// width of 0, so such an accessor gives no data.
std::size_t read_component_count(Value type) {
    const auto name = type.text();
    return name == "SCALAR" ? 1
           : name == "VEC2" ? 2
           : name == "VEC3" ? 3
           : name == "VEC4" ? 4
           : name == "MAT4" ? 16
                            : 0;
}

std::optional<SparseValues> read_sparse(Value sparse, const Limits& limits) {
    // Only a missing object means that there are no sparse values. An object with bad members is
    // kept with empty links, so that reading the accessor fails instead of quietly returning the
    // unpatched values.
    if (!sparse.is_object()) return std::nullopt;
    return SparseValues{.count = size_or_zero(sparse["count"]),
                        .index_view = sparse["indices"]["bufferView"].index_below(limits.views),
                        .index_offset = size_or_zero(sparse["indices"]["byteOffset"]),
                        .index_type = read_component_type(sparse["indices"]["componentType"]),
                        .value_view = sparse["values"]["bufferView"].index_below(limits.views),
                        .value_offset = size_or_zero(sparse["values"]["byteOffset"])};
}

// Offset and count are taken as written. They are held against the view and buffer only when the
// accessor is read.
Accessor read_accessor(Value accessor, const Limits& limits) {
    return {.view = accessor["bufferView"].index_below(limits.views),
            .offset = size_or_zero(accessor["byteOffset"]),
            .count = size_or_zero(accessor["count"]),
            .component_type = read_component_type(accessor["componentType"]),
            .components = read_component_count(accessor["type"]),
            .normalized = accessor["normalized"].is_true(),
            .sparse = read_sparse(accessor["sparse"], limits)};
}

Attributes read_attributes(Value names, std::size_t limit) {
    Attributes attributes{.position = names["POSITION"].index_below(limit),
                          .normal = names["NORMAL"].index_below(limit),
                          .tangent = names["TANGENT"].index_below(limit),
                          .color = names["COLOR_0"].index_below(limit),
                          .joints = names["JOINTS_0"].index_below(limit),
                          .weights = names["WEIGHTS_0"].index_below(limit)};
    // Stops at the first gap so that position `i` in the list is always set `i`. With only
    // `TEXCOORD_0` and `TEXCOORD_2` present, just the first is kept, since the other would pass
    // for set 1.
    for (std::size_t set = 0; set < max_texcoord_sets; ++set) {
        const auto index = names[fmt::format("TEXCOORD_{}", set).c_str()].index_below(limit);
        if (!index) break;
        attributes.texcoords.push_back(*index);
    }
    return attributes;
}

std::optional<DracoGeometry> read_draco(Value extension, const Limits& limits) {
    const auto view = extension["bufferView"].index_below(limits.views);
    if (!view || !extension["attributes"].is_object()) return std::nullopt;
    // In this extension the attributes name ids inside the compressed data, not accessors, so the
    // number of accessors is no limit for them. The bound only keeps them within a signed 32-bit
    // integer.
    return DracoGeometry{*view, read_attributes(extension["attributes"], INT32_MAX)};
}

Primitive read_primitive(Value primitive, const Limits& limits) {
    // The limit is one above the last mode, so `TriangleFan` itself passes. A missing or larger
    // number falls back to triangles.
    const auto mode = primitive["mode"].index_below(static_cast<std::size_t>(PrimitiveMode::TriangleFan) + 1);
    const auto read_target = [&](Value target) {
        return MorphTarget{target["POSITION"].index_below(limits.accessors),
                           target["NORMAL"].index_below(limits.accessors),
                           target["TANGENT"].index_below(limits.accessors)};
    };
    return {.attributes = read_attributes(primitive["attributes"], limits.accessors),
            .indices = primitive["indices"].index_below(limits.accessors),
            .material = primitive["material"].index_below(limits.materials),
            .mode = mode ? static_cast<PrimitiveMode>(*mode) : PrimitiveMode::Triangles,
            .draco = read_draco(primitive["extensions"]["KHR_draco_mesh_compression"], limits),
            .targets = primitive["targets"].map(read_target)};
}

std::vector<float> read_weights(Value list) {
    // A bad weight becomes 0 but keeps its place, so the weights after it stay with their own
    // morph targets.
    return list.map([](Value weight) { return weight.number_or(0.0f); });
}

Mesh read_mesh(Value mesh, const Limits& limits) {
    return {mesh["name"].text(), mesh["primitives"].map([&](Value item) { return read_primitive(item, limits); }),
            read_weights(mesh["weights"])};
}

std::optional<Instancing> read_instancing(Value extension, const Limits& limits) {
    const auto attributes = extension["attributes"];
    // An extension without attributes counts as no instancing. With them, each of the three links
    // may still be absent.
    if (!attributes.is_object()) return std::nullopt;
    return Instancing{attributes["TRANSLATION"].index_below(limits.accessors),
                      attributes["ROTATION"].index_below(limits.accessors),
                      attributes["SCALE"].index_below(limits.accessors)};
}

std::optional<std::uint32_t> read_code(Value code) {
    const auto number = code.whole_number();
    // Larger numbers count as missing. A plain cast would cut them down, and 4294967296 would turn
    // into 0.
    if (!number || *number > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

// The limits are not used, but `list` in `read_document` calls its readers with them. The filters
// stay absent when not given, while the wrap modes get their defaults.
Sampler read_sampler(Value sampler, const Limits&) {
    const Sampler defaults;
    return {.mag_filter = read_code(sampler["magFilter"]),
            .min_filter = read_code(sampler["minFilter"]),
            .wrap_s = read_code(sampler["wrapS"]).value_or(defaults.wrap_s),
            .wrap_t = read_code(sampler["wrapT"]).value_or(defaults.wrap_t)};
}

// Image numbers are kept as written: `Limits` has no count of images, so they are not known to lie
// inside `images`. A WebP source is kept beside the core one, so both can be present.
Texture read_texture(Value texture, const Limits& limits) {
    const auto source_of = [&](const char* extension) {
        return texture["extensions"][extension]["source"].whole_number();
    };
    const auto core = texture["source"].whole_number();
    const auto webp = source_of("EXT_texture_webp");
    // A KTX2 image is not decoded, so a file's PNG or JPEG beside it is the better choice.
    return {.sampler = texture["sampler"].index_below(limits.samplers),
            .source = core,
            .extension_source = webp   ? webp
                                : core ? std::nullopt
                                       : source_of("KHR_texture_basisu")};
}

UvTransform read_uv_transform(Value transform) {
    const UvTransform defaults;
    return {.offset = transform["offset"].vector_or(defaults.offset),
            .rotation = transform["rotation"].number_or(defaults.rotation),
            .scale = transform["scale"].vector_or(defaults.scale)};
}

TextureLink read_texture_link(Value reference, const Limits& limits) {
    const auto texture = reference["index"].index_below(limits.textures);
    if (!texture) return std::nullopt;
    const auto transform = reference["extensions"]["KHR_texture_transform"];
    // The transform's own `texCoord` overrides the one beside `index`. If the link says 0 and its
    // transform says 1, set 1 is used, and without either it is set 0.
    const auto uv_set = transform["texCoord"].whole_number() ? transform["texCoord"] : reference["texCoord"];
    // The set is not compared with the sets a primitive has, since a material is read without
    // knowing which primitives use it.
    return TextureRef{
        .texture = *texture, .uv_set = uv_set.whole_number().value_or(0), .transform = read_uv_transform(transform)};
}

std::optional<SpecularGlossiness> read_specular_glossiness(Value extension, const Limits& limits) {
    if (!extension.is_object()) return std::nullopt;
    return SpecularGlossiness{
        .diffuse_factor = extension["diffuseFactor"].vector_or(Vec4(1.0f)),
        .specular_factor = extension["specularFactor"].vector_or(Vec3(1.0f)),
        .glossiness_factor = extension["glossinessFactor"].number_or(1.0f),
        .diffuse_texture = read_texture_link(extension["diffuseTexture"], limits),
        .specular_glossiness_texture = read_texture_link(extension["specularGlossinessTexture"], limits)};
}

// Anything but the two names, a missing mode included, is opaque.
AlphaMode read_alpha_mode(Value mode) {
    const auto name = mode.text();
    return name == "MASK" ? AlphaMode::Mask : name == "BLEND" ? AlphaMode::Blend : AlphaMode::Opaque;
}

Material read_material(Value material, const Limits& limits) {
    // Factors that are missing take the defaults of `Material`. Without `pbrMetallicRoughness`,
    // `pbr` is empty and each lookup in it falls back in the same way.
    const Material defaults;
    const auto pbr = material["pbrMetallicRoughness"];
    const auto extensions = material["extensions"];
    return {.name = material["name"].text(),
            .base_color_factor = pbr["baseColorFactor"].vector_or(defaults.base_color_factor),
            .emissive_factor = material["emissiveFactor"].vector_or(defaults.emissive_factor) *
                               extensions["KHR_materials_emissive_strength"]["emissiveStrength"].number_or(1.0f),
            .metallic_factor = pbr["metallicFactor"].number_or(defaults.metallic_factor),
            .roughness_factor = pbr["roughnessFactor"].number_or(defaults.roughness_factor),
            .base_color_texture = read_texture_link(pbr["baseColorTexture"], limits),
            .metallic_roughness_texture = read_texture_link(pbr["metallicRoughnessTexture"], limits),
            .normal_texture = read_texture_link(material["normalTexture"], limits),
            .occlusion_texture = read_texture_link(material["occlusionTexture"], limits),
            .emissive_texture = read_texture_link(material["emissiveTexture"], limits),
            .alpha_mode = read_alpha_mode(material["alphaMode"]),
            .alpha_cutoff = material["alphaCutoff"].number_or(defaults.alpha_cutoff),
            .double_sided = material["doubleSided"].is_true(),
            .unlit = static_cast<bool>(extensions["KHR_materials_unlit"]),
            .specular_glossiness = read_specular_glossiness(extensions["KHR_materials_pbrSpecularGlossiness"], limits)};
}

std::optional<Mat4> read_matrix(Value list) {
    // Any other length means no matrix. The node's translation, rotation and scale are read either
    // way, so the choice between them is left to the user of the node.
    if (list.size() != 16) return std::nullopt;
    auto matrix = identity_matrix;
    // The file lists the matrix column by column, and the first subscript is the column. Entries
    // 12 to 14 thus land in `matrix[3]`, the translation. An entry that is not a number keeps its
    // identity value.
    for (int i = 0; i < 16; ++i) matrix[i / 4][i % 4] = list.at(i).number_or(matrix[i / 4][i % 4]);
    return matrix;
}

// Missing parts of the transform become those of the identity. `weights` tells an absent list from
// an empty one, so a node's own list can be told apart from none at all.
Node read_node(Value node, const Limits& limits) {
    return {.name = node["name"].text(),
            .children = read_indices(node["children"], limits.nodes),
            .mesh = node["mesh"].index_below(limits.meshes),
            .skin = node["skin"].index_below(limits.skins),
            .matrix = read_matrix(node["matrix"]),
            .translation = node["translation"].vector_or(Vec3(0.0f)),
            .rotation = unit_rotation(node["rotation"].vector_or(quat_to_xyzw(identity_rotation))),
            .scale = node["scale"].vector_or(Vec3(1.0f)),
            .weights = node["weights"].is_array() ? std::optional(read_weights(node["weights"])) : std::nullopt,
            .instancing = read_instancing(node["extensions"]["EXT_mesh_gpu_instancing"], limits)};
}

Skin read_skin(Value value, const Limits& limits) {
    Skin skin{.name = value["name"].text(),
              .inverse_bind_matrices = value["inverseBindMatrices"].index_below(limits.accessors)};
    // Ends at the first bad joint instead of skipping it. Vertices and inverse bind matrices refer
    // to joints by position, so a skipped one would shift the rest. With 10 nodes, `[4, 7, 99, 2]`
    // gives 4 and 7. The end of the list stops the loop in the same way, as `at` gives nothing
    // there.
    while (const auto joint = value["joints"].at(skin.joints.size()).index_below(limits.nodes)) {
        skin.joints.push_back(*joint);
    }
    return skin;
}

// `Other` covers each path that does not move the node itself, "weights" among them, as well as a
// missing one.
TargetPath read_target_path(Value path) {
    using enum TargetPath;
    const auto name = path.text();
    return name == "translation" ? Translation : name == "rotation" ? Rotation : name == "scale" ? Scale : Other;
}

Interpolation read_interpolation(Value interpolation) {
    using enum Interpolation;
    const auto name = interpolation.text();
    return name == "STEP" ? Step : name == "CUBICSPLINE" ? CubicSpline : Linear;
}

Animation read_animation(Value animation, const Limits& limits) {
    const auto read_channel = [&](Value channel) {
        // The sampler is resolved here and its links are copied into the channel, so the document
        // keeps no list of animation samplers. `at` tests the number itself. With a bad one the
        // channel remains, but without input and output.
        const auto sampler = animation["samplers"].at(channel["sampler"].whole_number());
        return Channel{.node = channel["target"]["node"].index_below(limits.nodes),
                       .path = read_target_path(channel["target"]["path"]),
                       .input = sampler["input"].index_below(limits.accessors),
                       .output = sampler["output"].index_below(limits.accessors),
                       .interpolation = read_interpolation(sampler["interpolation"])};
    };
    return {animation["name"].text(), animation["channels"].map(read_channel)};
}

// Takes the scene that the file names, or the first one if the name is missing or out of range.
// Only a file without scenes falls back to the parentless nodes. A scene with an empty node list
// has no roots.
std::vector<std::size_t> read_roots(Value root, const std::vector<Node>& nodes) {
    const auto scenes = root["scenes"];
    if (const auto scene = scenes.at(root["scene"].index_below(scenes.size()).value_or(0))) {
        return read_indices(scene["nodes"], nodes.size());
    }
    return parentless_nodes(nodes);
}

Document read_document(Value root) {
    // Comes before any reader, because entries point forward as well as back: a node may name a
    // mesh or a child that has not been read yet.
    const Limits limits{root["buffers"].size(),  root["bufferViews"].size(), root["accessors"].size(),
                        root["samplers"].size(), root["textures"].size(),    root["materials"].size(),
                        root["meshes"].size(),   root["nodes"].size(),       root["skins"].size()};
    const auto list = [&](const char* key, auto read) {
        return root[key].map([&](Value item) { return read(item, limits); });
    };

    Document document;
    document.buffers = root["buffers"].map([](Value buffer) {
        return Buffer{buffer["uri"].text(), size_or_zero(buffer["byteLength"])};
    });
    document.views = list("bufferViews", read_view);
    document.accessors = list("accessors", read_accessor);
    document.images = root["images"].map([&](Value image) {
        return ImageSource{image["name"].text(), image["uri"].text(), image["bufferView"].index_below(limits.views)};
    });
    document.samplers = list("samplers", read_sampler);
    document.textures = list("textures", read_texture);
    document.materials = list("materials", read_material);
    document.meshes = list("meshes", read_mesh);
    document.nodes = list("nodes", read_node);
    document.skins = list("skins", read_skin);
    document.animations = list("animations", read_animation);
    // Needs the finished nodes, both for their number and for the children that show which ones
    // have a parent.
    document.roots = read_roots(root, document.nodes);
    const auto names = [](Value name) { return name.text().value_or(""); };
    document.extensions_used = root["extensionsUsed"].map(names);
    document.extensions_required = root["extensionsRequired"].map(names);
    return document;
}

Result<Json> parse_json(std::string_view text) {
    try {
        // The parser throws on invalid UTF-8, so such text is repaired first and a stray byte in a
        // name does not cost the whole file. Valid text is parsed without a copy.
        return is_valid_utf8(text) ? Json::parse(text) : Json::parse(utf8_lossy(text));
    } catch (const Json::exception& error) {
        // The parser puts its error code in front, and at the end what it read last, which may be megabytes.
        std::string_view message = error.what();
        // Without a space, `find` gives `npos`, and adding 1 wraps it to 0, so nothing is removed.
        // In the same way the whole message is kept below when the marker is not found.
        message.remove_prefix(message.find(' ') + 1);
        return fail("{}", message.substr(0, message.find("; last read")));
    }
}

/// The version as "major.minor" asks for, when it is written so.
std::optional<std::pair<std::uint64_t, std::uint64_t>> read_version(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == text.npos) return std::nullopt;
    const auto major = parse_int<std::uint64_t>(text.substr(0, dot));
    const auto minor = parse_int<std::uint64_t>(text.substr(dot + 1));
    if (!major || !minor) return std::nullopt;
    // A pair of numbers, not a fraction, so that 2.10 compares as later than 2.9.
    return std::pair(*major, *minor);
}

}  // namespace

Quat unit_rotation(Vec4 xyzw) {
    const float length = glm::length(xyzw);
    // Written as a negation so that NaN, for which each comparison is false, is caught along with
    // zero. Components so large that the length overflows to infinity also give the identity.
    if (!(length > 0.0f) || !std::isfinite(length)) return identity_rotation;
    return quat_from_xyzw(xyzw / length);
}

// The children must be valid indices into `nodes`, as `read_node` leaves them, since `is_child` is
// subscripted without a test. Roots come out in ascending order. Nodes that form a cycle all have
// a parent, so none of them is listed.
std::vector<std::size_t> parentless_nodes(const std::vector<Node>& nodes) {
    std::vector<bool> is_child(nodes.size());
    for (const auto& node : nodes) {
        for (const auto child : node.children) is_child[child] = true;
    }
    std::vector<std::size_t> roots;
    for (std::size_t node = 0; node < nodes.size(); ++node) {
        if (!is_child[node]) roots.push_back(node);
    }
    return roots;
}

Result<Document> parse_document(std::string_view json) {
    // `root` and each `Value` made from it point into `parsed`, so it has to live until
    // `read_document` has copied everything out.
    const auto parsed = TRY(parse_json(json));
    const Value root(&parsed);
    if (!root["asset"].is_object()) return fail("not a glTF document: it has no \"asset\"");
    // Version 1 keeps its meshes and nodes by name, where version 2 has lists.
    if (root["meshes"].is_object() || root["nodes"].is_object()) return fail("unsupported version");
    // A file may be written for a later version that a reader of 2.0 cannot draw.
    if (const auto least = root["asset"]["minVersion"].text()) {
        const auto version = read_version(*least);
        // Pairs compare the major number first: 2.1 and 3.0 are turned down, 1.9 and 2.0 are not.
        // A version that cannot be read does not stop the file.
        if (version && *version > std::pair<std::uint64_t, std::uint64_t>(2, 0)) {
            return fail("glTF file requires version {}", *least);
        }
    }
    return read_document(root);
}

}  // namespace kestrune::gltf
