/*
 * Turns one input of the fuzzer into the files of a model in a scratch folder. A target found by
 * name tells how the input is wrapped: it is written as it is, packed into a container whose sizes
 * and checksums are right, or set beside a built-in model that refers to it. Mutations thus reach
 * the content instead of failing at the outer layer. write_input empties the folder, writes what
 * files_of returns and gives back the path of the first file, which is the one to load.
 */
#include "fuzz/targets.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/file.hpp"
#include "base/math.hpp"
#include "base/path.hpp"
#include "fuzz/binary.hpp"

namespace kestrune::fuzz {
namespace {

using U16 = std::uint16_t;
using U32 = std::uint32_t;

// For a plain, glb or zip target the name is also the extension, so `3mf` is loaded as model.3mf.
// A zip target adds the member that the first content becomes and, where the format needs one, an
// index with its text.
constexpr Target targets[] = {
    {"gltf"},
    {"glb", Wrapper::Glb},
    {"fbx"},
    {"obj"},
    {"stl"},
    {"ply"},
    {"3mf", Wrapper::Zip, "3D/3dmodel.model", "_rels/.rels",
     R"(<Relationships><Relationship Id="r" Target="/3D/3dmodel.model" )"
     R"(Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>)"},
    {"pmx"},
    {"vmd", Wrapper::Motion},
    {"mtl", Wrapper::Materials},
    {"usda"},
    {"usdc"},
    {"usdz", Wrapper::Zip, "root.usd"},
    {"image", Wrapper::Texture},
    {"draco", Wrapper::Draco},
};

struct NamedFile {
    std::string name;
    std::string content;
};

/// The model comes first, and has no name yet.
std::vector<NamedFile> split_files(std::string_view input) {
    constexpr std::string_view marker = "\n--8<-- ";
    constexpr std::size_t max_files = 16;

    std::vector<NamedFile> files(1);
    // "m\n--8<-- a.bin\nxyz" gives "m" and a file a.bin with "xyz". The line break before a marker
    // belongs to the marker, and once there are 16 files, further markers stay in the last one's
    // content.
    for (auto end = input.find(marker); end != input.npos && files.size() < max_files; end = input.find(marker)) {
        const auto name_start = end + marker.size();
        const auto name_end = input.find('\n', name_start);
        // A marker whose line does not end is kept as content.
        if (name_end == input.npos) break;
        files.back().content = input.substr(0, end);
        files.push_back({std::string(input.substr(name_start, name_end - name_start))});
        input.remove_prefix(name_end + 1);
    }
    files.back().content = input;
    return files;
}

std::string glb_of(const std::vector<NamedFile>& files) {
    constexpr U32 header_size = 12;

    // A JSON text of 20 bytes makes a chunk of 28 with its length and type, and with the 12 of the
    // header a file of 40. Files after the second are left out.
    auto chunks = binary(U32(files[0].content.size())) + "JSON" + files[0].content;
    if (files.size() > 1) chunks += binary(U32(files[1].content.size()), 'B', 'I', 'N', '\0') + files[1].content;
    return "glTF" + binary(U32{2}, U32(header_size + chunks.size())) + chunks;
}

std::string zip_of(const std::vector<NamedFile>& files) {
    constexpr U16 version = 20;

    std::string entries, directory;
    for (const auto& [name, content] : files) {
        const auto size = U32(content.size());
        // The fields that a local header and its directory entry have in common. Entries are
        // stored without compression, so both sizes are the same number.
        const auto facts = binary(version, U32{0}, U32{0}, libdeflate_crc32(0, content.data(), size), size, size,
                                  U16(name.size()), U16{0});
        // Must come before `entries` grows, since its present size is where this file's local
        // header will start. After a first file with a name of 8 bytes and a content of 100, the
        // second starts at 30 + 8 + 100 = 138.
        directory += "PK\1\2" + binary(version) + facts + binary(U16{0}, U32{0}, U32{0}, U32(entries.size())) + name;
        entries += "PK\3\4" + facts + name + content;
    }
    const auto count = U16(files.size());
    // The directory follows the entries directly, so their total size is also its offset.
    return entries + directory + "PK\5\6" +
           binary(U32{0}, count, count, U32(directory.size()), U32(entries.size()), U16{0});
}

// The stream fills the only buffer, so its length is the one thing here that varies.
std::string draco_document(std::size_t stream_size) {
    return R"({"asset": {}, "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"extensions": {
        "KHR_draco_mesh_compression": {"bufferView": 0, "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}}}}]}],
        "buffers": [{}], "bufferViews": [{"buffer": 0, "byteLength": )" +
           std::to_string(stream_size) + "}]}";
}

/// Two triangles, each of its own material, with texture coordinates and a normal.
constexpr std::string_view textured_triangles =
    "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
    "usemtl m\nf 1/1/1 2/2/1 3/3/1\nusemtl n\nf 2/2/1 4/1/1 3/3/1\n";

/// A UTF-8 model with one-byte indices: a chain of four bones named as motions name them, and a triangle whose
/// corners are bound to one, two and four of them.
std::string skinned_triangle() {
    using I8 = std::int8_t;
    using U8 = std::uint8_t;
    constexpr U8 bdef1 = 0, bdef2 = 1, bdef4 = 2;
    constexpr std::string_view bones[] = {"全ての親", "センター", "上半身", "頭"};

    std::string out = "PMX ";
    const auto put = [&](const auto&... values) { out += binary(values...); };
    // The length is in bytes, not characters, which matters for the names of the bones.
    const auto text = [&](std::string_view value) { put(std::int32_t(value.size())), out += value; };
    const auto name = [&](std::string_view value) { text(value), text(""); };
    // Ends with the kind of binding, so the caller must go on with the bones and weights of that
    // kind. The x and y of the position serve as texture coordinates.
    const auto vertex = [&](Vec3 position, U8 deform) { put(position, Vec3(0, 0, 1), Vec2(position), deform); };

    // These settings declare the one-byte indices, so the indices written below must keep that
    // width.
    put(2.0f, U8{8}, std::array<U8, 8>{1, 0, 1, 1, 1, 1, 1, 1});
    name("triangle"), name("");
    put(std::int32_t{3});
    vertex(Vec3(0, 0, 0), bdef1), put(I8{0}, 1.0f);
    // Two bones share one weight, and the second gets what is left, 1 - 0.5.
    vertex(Vec3(1, 0, 0), bdef2), put(I8{1}, I8{2}, 0.5f, 1.0f);
    vertex(Vec3(0, 1, 0), bdef4), put(std::array<I8, 4>{0, 1, 2, 3}, Vec4(0.25f), 1.0f);
    put(std::int32_t{3}, std::array<U8, 3>{0, 1, 2});
    put(std::int32_t{0});
    put(std::int32_t{1}), name("skin"), put(Vec4(1), Vec3(0), 1.0f, Vec3(0), U8{0}, Vec4(0), 1.0f);
    // The closing 3 is the number of corners that the material covers, and must match the indices
    // above.
    put(I8{-1}, I8{-1}, U8{0}, U8{1}, U8{0}), text(""), put(std::int32_t{3});
    put(std::int32_t{std::size(bones)});
    // Each bone hangs from the one before it: bone 0 gets -1 for no parent, bone 3 gets 2.
    for (std::size_t bone = 0; bone < std::size(bones); ++bone)
        name(bones[bone]), put(Vec3(0, float(bone), 0), I8(int(bone) - 1), std::int32_t{0}, std::uint16_t{0}, Vec3(0));
    // No morphs, display frames, rigid bodies or joints.
    put(std::array<std::int32_t, 4>{});
    return out;
}

std::vector<NamedFile> files_of(const Target& target, std::string_view input) {
    const auto model_name = fmt::format("model.{}", target.name);
    auto files = split_files(input);
    switch (target.wrapper) {
        case Wrapper::None: files[0].name = model_name; return files;
        // An input that is a binary glTF already goes through as it is, and the same holds for a
        // zip below.
        case Wrapper::Glb: return {{model_name, input.starts_with("glTF") ? std::string(input) : glb_of(files)}};
        case Wrapper::Zip:
            files[0].name = target.member;
            // An input may bring an index of its own, which then takes the place of the built-in
            // one.
            if (!target.index_member.empty() &&
                std::ranges::none_of(files, [&](const NamedFile& file) { return file.name == target.index_member; })) {
                files.push_back({std::string(target.index_member), std::string(target.index)});
            }
            return {{model_name, input.starts_with("PK") ? std::string(input) : zip_of(files)}};
        case Wrapper::Draco:
            // The input is the stream as a whole, so a marker in it does not split it.
            return {{"model.glb", glb_of({{"", draco_document(input.size())}, {"", std::string(input)}})}};
        case Wrapper::Materials:
            files[0].name = "m.mtl";
            // Put in front because the first file is the one that gets loaded. It asks for its
            // materials by the name given above.
            files.insert(files.begin(), {"model.obj", std::string(textured_triangles)});
            return files;
        case Wrapper::Motion:
            files[0].name = "motion.vmd";
            files.insert(files.begin(), {"model.pmx", skinned_triangle()});
            return files;
        case Wrapper::Texture: break;
    }
    // The loader comes to the image by way of the material: the model names m.mtl, which names the
    // texture.
    return {{"model.obj", std::string(textured_triangles)},
            {"m.mtl", "newmtl m\nmap_Kd texture\n"},
            {"texture", std::string(input)}};
}

}  // namespace

// Points into the table, so the result stays valid for the whole run. Null for an unknown name.
const Target* find_target(std::string_view name) {
    for (const auto& target : targets)
        if (target.name == name) return &target;
    return nullptr;
}

Result<std::string> write_input(const Target& target, std::string_view input, const std::string& folder) {
    // Files left by the last input could otherwise be found by this one, and a failure would not
    // repeat from its input alone.
    for (const auto& name : TRY(list_directory(folder))) TRY(remove_file(join_path(folder, name)));

    const auto files = files_of(target, input);
    for (const auto& [name, content] : files) {
        // A mutated name must not lead out of the folder. One that no file can have is simply a missing file.
        if (name.find('/') == name.npos) (void)write_file(join_path(folder, name), as_bytes(content));
    }
    auto model = join_path(folder, files[0].name);
    // Failed writes are passed over above, so this is where a model that could not be written
    // becomes an error.
    TRY(file_status(model));
    return model;
}

}  // namespace kestrune::fuzz
