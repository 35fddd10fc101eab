/*
 * Reads a PMX file from front to back into a `PmxModel`. The format has no table of offsets: a
 * section is found only by reading or skipping everything before it, so each skip must consume
 * exactly what the file stores. The header comes first because its `Globals`, kept in the
 * `Cursor`, set the text encoding and the width of all later indices. Failures pass up through
 * `TRY`, so a broken section ends the whole parse.
 */
#include "model-import/pmx/parser.hpp"

#include <algorithm>

#include "base/byte_reader.hpp"
#include "base/text.hpp"

namespace kestrune {
namespace {

constexpr std::string_view end_message = "Unexpected end of PMX data";
constexpr std::size_t float_size = sizeof(float);

/// The first eight header bytes, which say how everything after them is stored.
struct Globals {
    // Filled straight from the file's bytes, so the order of the fields is that of the format and
    // each is one byte.
    std::uint8_t text_encoding;
    std::uint8_t additional_uv_count;
    std::uint8_t vertex_index_size;
    std::uint8_t texture_index_size;
    std::uint8_t material_index_size;
    std::uint8_t bone_index_size;
    std::uint8_t morph_index_size;
    std::uint8_t rigid_body_index_size;
};

constexpr std::uint8_t utf16_encoding = 0;

// Carries the sizes along with the read position. Until `read_header` has set them they are zero,
// with which no index can be read.
struct Cursor : ByteReader {
    using ByteReader::ByteReader;
    Globals globals{};
};

Result<std::size_t> read_count(Cursor& in) {
    const auto count = TRY(in.i32());
    // The file's counts are signed. A negative one would become an enormous size on return.
    if (count < 0) return fail("Negative count in PMX data: {}", count);
    return count;
}

Result<std::string> read_text(Cursor& in) {
    const auto bytes = TRY(in.bytes(TRY(read_count(in))));
    // The length is in bytes, not characters. An odd last byte is half a unit and is dropped: of 7
    // bytes, 6 are decoded.
    if (in.globals.text_encoding == utf16_encoding) return decode_utf16le(bytes.first(bytes.size() / 2 * 2));
    return utf8_lossy(as_text(bytes));
}

Result<> skip_text(Cursor& in) { return in.skip(TRY(read_count(in))); }

/// Everything is named twice, in Japanese and in English. The first name is the one that motions use.
Result<std::string> read_name(Cursor& in) {
    auto name = TRY(read_text(in));
    TRY(skip_text(in));
    return name;
}

// Narrow indices are signed and keep their sign when widened: the single byte 0xFF is -1, meaning
// none, and not 255.
Result<std::int32_t> read_index(Cursor& in, std::uint8_t size) {
    switch (size) {
        case 1: return TRY(in.i8());
        case 2: return TRY(in.i16());
        case 4: return in.i32();
        default: return fail("Invalid PMX index size: {}", size);
    }
}

/// Passes over an index and the `trailing` bytes after it.
Result<> skip_index(Cursor& in, std::uint8_t size, std::size_t trailing = 0) {
    // Read rather than skipped by `size`, so that an invalid size fails here as well.
    TRY(read_index(in, size));
    return in.skip(trailing);
}

/// The list grows only as items are read, so a false count sizes nothing.
template <class Item>
Result<std::vector<Item>> read_list(Cursor& in, Result<Item> (*read_item)(Cursor&)) {
    std::vector<Item> items;
    // `read_count` runs once, before the first item. One item that fails discards the whole list.
    for (auto left = TRY(read_count(in)); left > 0; --left) items.push_back(TRY(read_item(in)));
    return items;
}

/// Returns how many items there were.
template <class SkipItem>
Result<std::size_t> skip_list(Cursor& in, SkipItem&& skip_item) {
    const auto count = TRY(read_count(in));
    for (std::size_t i = 0; i < count; ++i) TRY(skip_item(in));
    return count;
}

Result<> read_header(Cursor& in, PmxModel& model) {
    if (as_text(TRY(in.bytes(4))) != "PMX ") return fail("Invalid PMX magic bytes");
    model.version = TRY(in.f32());
    // Both ends are allowed, so 2.0 and 2.1 pass.
    if (model.version < 2.0f || model.version > 2.1f) return fail("Unsupported PMX version: {}", model.version);

    const auto globals_count = TRY(in.u8());
    if (globals_count < sizeof(Globals)) return fail("PMX globals count {} is less than expected 8", globals_count);
    // All the bytes announced are consumed, but only the first eight used. With a count of 10, the
    // last two are passed over and the name after them is still found.
    in.globals = load_le<Globals>(TRY(in.bytes(globals_count)).data());
    model.additional_uv_count = in.globals.additional_uv_count;

    // Texts can be decoded only now that the encoding is known.
    model.name = TRY(read_name(in));
    TRY(skip_text(in));  // comment
    return skip_text(in);
}

Result<PmxWeight> read_weight(Cursor& in) {
    using enum PmxDeform;
    const auto type = TRY(in.u8());
    // Checked before the cast, so `deform` always holds a named kind.
    if (type > static_cast<std::uint8_t>(Qdef)) return fail("Unknown PMX weight deform type: {}", type);

    PmxWeight weight{.deform = static_cast<PmxDeform>(type)};
    // One bone for Bdef1, two for Bdef2 and Sdef, four for the others. The number also decides
    // which weights follow.
    const std::size_t bone_count = weight.deform == Bdef1 ? 1 : weight.deform == Bdef2 || weight.deform == Sdef ? 2 : 4;
    for (std::size_t i = 0; i < bone_count; ++i) weight.bones[i] = TRY(read_index(in, in.globals.bone_index_size));
    // Only the first of two weights is stored; `joint_weights` works out the second. A single bone
    // has none in the file.
    if (bone_count == 2) weight.weights.x = TRY(in.f32());
    if (bone_count == 4) weight.weights = TRY(in.read<Vec4>());
    // Sdef has three more vectors, which are not kept. The vertex is later treated like Bdef2.
    if (weight.deform == Sdef) TRY(in.skip(3 * sizeof(Vec3)));
    return weight;
}

Result<PmxVertex> read_vertex(Cursor& in) {
    PmxVertex vertex;
    vertex.position = TRY(in.read<Vec3>());
    vertex.normal = TRY(in.read<Vec3>());
    vertex.uv = TRY(in.read<Vec2>());
    // Each additional set has four floats: two sets are 32 bytes.
    TRY(in.skip(in.globals.additional_uv_count * sizeof(Vec4)));
    vertex.weight = TRY(read_weight(in));
    TRY(in.skip(float_size));  // edge scale
    return vertex;
}

// Reads a list of narrow indices in one go and copies it to 32 bits each.
template <class Stored>
Result<Bulk<std::uint32_t>> read_widened(Cursor& in, std::size_t count) {
    const auto stored = TRY(in.array<Stored>(count));
    return Bulk<std::uint32_t>(stored.begin(), stored.end());
}

/// Unlike all other indices, those of faces are unsigned.
Result<Bulk<std::uint32_t>> read_faces(Cursor& in) {
    const auto count = TRY(read_count(in));
    // An empty list returns before the index size is looked at, so a model without faces passes
    // with any size.
    if (count == 0) return Bulk<std::uint32_t>();
    switch (in.globals.vertex_index_size) {
        // The byte 0xFF is vertex 255 here, where `read_index` would give -1.
        case 1: return read_widened<std::uint8_t>(in, count);
        case 2: return read_widened<std::uint16_t>(in, count);
        case 4: return in.array<std::uint32_t>(count);
        default: return fail("Invalid PMX vertex index size: {}", in.globals.vertex_index_size);
    }
}

Result<PmxMaterial> read_material(Cursor& in) {
    const auto texture_index_size = in.globals.texture_index_size;
    PmxMaterial material;
    material.name = TRY(read_name(in));
    material.diffuse = TRY(in.read<Vec4>());
    TRY(in.skip(sizeof(Vec3)));  // specular colour
    material.specular_strength = TRY(in.f32());
    TRY(in.skip(sizeof(Vec3) + 1 + sizeof(Vec4) + float_size));  // ambient, flags, edge colour and size
    material.texture_index = TRY(read_index(in, texture_index_size));
    TRY(skip_index(in, texture_index_size, 1));  // sphere map and its mode
    // The flag decides the width of what follows: a shared toon is a single byte, any other a
    // texture index of the size in the header.
    const bool has_shared_toon = TRY(in.u8()) != 0;
    TRY(has_shared_toon ? in.skip(1) : skip_index(in, texture_index_size));
    TRY(skip_text(in));  // memo
    // May be negative or too large at this point; `check_material_ranges` tests it against the
    // face list.
    material.index_count = TRY(in.i32());
    return material;
}

Result<> skip_ik_link(Cursor& in) {
    TRY(skip_index(in, in.globals.bone_index_size));
    // The limits are in the file only when this byte is set; without them the next link follows at
    // once.
    const bool has_limits = TRY(in.u8()) != 0;
    return in.skip(has_limits ? 2 * sizeof(Vec3) : 0);
}

// The flags say which optional parts a bone has. The parts are stored in the order of the tests
// below, not in that of the bits: IK has a low bit but comes last. Changing the order would put
// all later reads out of step.
Result<> skip_bone_options(Cursor& in) {
    constexpr std::uint16_t tail_is_bone = 0x0001, ik = 0x0020, inherits = 0x0300, fixed_axis = 0x0400,
                            local_axes = 0x0800, external_parent = 0x2000;

    const auto index_size = in.globals.bone_index_size;
    const auto flags = TRY(in.u16());
    // There is always a tail, either a bone index or an offset of three floats.
    TRY(flags & tail_is_bone ? skip_index(in, index_size) : in.skip(sizeof(Vec3)));
    // `inherits` covers two bits. Either one or both bring the same single index and factor.
    if (flags & inherits) TRY(skip_index(in, index_size, float_size));
    if (flags & fixed_axis) TRY(in.skip(sizeof(Vec3)));
    if (flags & local_axes) TRY(in.skip(2 * sizeof(Vec3)));
    if (flags & external_parent) TRY(in.skip(sizeof(std::int32_t)));
    if (flags & ik) {
        TRY(skip_index(in, index_size, sizeof(std::int32_t) + float_size));  // target, loop count, limit angle
        TRY(skip_list(in, skip_ik_link));
    }
    return {};
}

Result<PmxBone> read_bone(Cursor& in) {
    PmxBone bone;
    bone.name = TRY(read_name(in));
    bone.position = TRY(in.read<Vec3>());
    bone.parent_index = TRY(read_index(in, in.globals.bone_index_size));
    TRY(in.skip(sizeof(std::int32_t)));  // deform layer
    TRY(skip_bone_options(in));
    return bone;
}

// The values are the file's type numbers, so the order must not change.
enum class MorphType : std::uint8_t { Group, Vertex, Bone, Uv, Uv1, Uv2, Uv3, Uv4, Material, Flip, Impulse };

// Each type has offsets of its own size. The index decides part of it: a vertex offset takes 1 +
// 12 bytes with one-byte indices and 4 + 12 with four-byte ones.
Result<> skip_morph_offset(Cursor& in, std::uint8_t type) {
    const auto& sizes = in.globals;
    switch (static_cast<MorphType>(type)) {
        using enum MorphType;
        case Group:
        case Flip: return skip_index(in, sizes.morph_index_size, float_size);
        case Vertex: return skip_index(in, sizes.vertex_index_size, sizeof(Vec3));
        case Bone: return skip_index(in, sizes.bone_index_size, sizeof(Vec3) + sizeof(Vec4));
        case Uv:
        case Uv1:
        case Uv2:
        case Uv3:
        case Uv4: return skip_index(in, sizes.vertex_index_size, sizeof(Vec4));
        case Material: return skip_index(in, sizes.material_index_size, 1 + 28 * float_size);
        case Impulse: return skip_index(in, sizes.rigid_body_index_size, 1 + 2 * sizeof(Vec3));
    }
    // Reached for numbers beyond the enum. It fails because the size of such an offset is unknown
    // and nothing after it could be found.
    return fail("Unknown PMX morph type: {}", type);
}

Result<> skip_morph(Cursor& in) {
    TRY(read_name(in));
    TRY(in.skip(1));  // panel
    const auto type = TRY(in.u8());
    // The type is stored once, ahead of the list, and holds for all of the morph's offsets.
    TRY(skip_list(in, [type](Cursor& offset) { return skip_morph_offset(offset, type); }));
    return {};
}

Result<> skip_display_element(Cursor& in) {
    // Bones and morphs may have indices of different widths, so the kind has to be known before
    // skipping.
    const bool is_bone = TRY(in.u8()) == 0;
    return skip_index(in, is_bone ? in.globals.bone_index_size : in.globals.morph_index_size);
}

Result<> skip_display_frame(Cursor& in) {
    TRY(read_name(in));
    TRY(in.skip(1));  // special flag
    TRY(skip_list(in, skip_display_element));
    return {};
}

Result<> skip_rigid_body(Cursor& in) {
    constexpr std::size_t physics_size = 61;

    TRY(read_name(in));
    // The part after the bone index has the same size for every rigid body.
    return skip_index(in, in.globals.bone_index_size, physics_size);
}

Result<> skip_joint(Cursor& in) {
    constexpr std::size_t limits_size = 96;

    TRY(read_name(in));
    TRY(in.skip(1));  // type
    // A joint names two rigid bodies; the fixed part comes after the second.
    TRY(skip_index(in, in.globals.rigid_body_index_size));
    return skip_index(in, in.globals.rigid_body_index_size, limits_size);
}

}  // namespace

// The calls follow the order of the sections and cannot be rearranged. Morphs and rigid bodies are
// only counted. Display frames leave nothing in the model but must be passed to reach the rigid
// bodies. The joints are walked through too, so a file that breaks off within them fails. Bytes
// after the joints are not looked at.
Result<PmxModel> parse_pmx(ByteSpan bytes) {
    Cursor in(bytes, end_message);
    PmxModel model;
    TRY(read_header(in, model));
    model.vertices = TRY(read_list(in, read_vertex));
    model.indices = TRY(read_faces(in));
    model.textures = TRY(read_list(in, read_text));
    model.materials = TRY(read_list(in, read_material));
    model.bones = TRY(read_list(in, read_bone));
    model.morph_count = TRY(skip_list(in, skip_morph));
    TRY(skip_list(in, skip_display_frame));
    model.rigid_body_count = TRY(skip_list(in, skip_rigid_body));
    TRY(skip_list(in, skip_joint));
    return model;
}

}  // namespace kestrune
