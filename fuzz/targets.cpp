#include "fuzz/targets.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <vector>

#include "base/file.hpp"
#include "base/path.hpp"
#include "fuzz/binary.hpp"

namespace kestrune::fuzz {
namespace {

using U16 = std::uint16_t;
using U32 = std::uint32_t;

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
    for (auto end = input.find(marker); end != input.npos && files.size() < max_files; end = input.find(marker)) {
        const auto name_start = end + marker.size();
        const auto name_end = input.find('\n', name_start);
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

    auto chunks = binary(U32(files[0].content.size())) + "JSON" + files[0].content;
    if (files.size() > 1) chunks += binary(U32(files[1].content.size()), 'B', 'I', 'N', '\0') + files[1].content;
    return "glTF" + binary(U32{2}, U32(header_size + chunks.size())) + chunks;
}

std::string zip_of(const std::vector<NamedFile>& files) {
    constexpr U16 version = 20;

    std::string entries, directory;
    for (const auto& [name, content] : files) {
        const auto size = U32(content.size());
        const auto facts = binary(version, U32{0}, U32{0}, libdeflate_crc32(0, content.data(), size), size, size,
                                  U16(name.size()), U16{0});
        directory += "PK\1\2" + binary(version) + facts + binary(U16{0}, U32{0}, U32{0}, U32(entries.size())) + name;
        entries += "PK\3\4" + facts + name + content;
    }
    const auto count = U16(files.size());
    return entries + directory + "PK\5\6" +
           binary(U32{0}, count, count, U32(directory.size()), U32(entries.size()), U16{0});
}

std::string draco_document(std::size_t stream_size) {
    return R"({"asset": {}, "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"extensions": {
        "KHR_draco_mesh_compression": {"bufferView": 0, "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}}}}]}],
        "buffers": [{}], "bufferViews": [{"buffer": 0, "byteLength": )" +
           std::to_string(stream_size) + "}]}";
}

std::vector<NamedFile> files_of(const Target& target, std::string_view input) {
    const auto model_name = fmt::format("model.{}", target.name);
    auto files = split_files(input);
    switch (target.wrapper) {
        case Wrapper::None: files[0].name = model_name; return files;
        case Wrapper::Glb: return {{model_name, input.starts_with("glTF") ? std::string(input) : glb_of(files)}};
        case Wrapper::Zip:
            files[0].name = target.member;
            if (!target.index_member.empty() &&
                std::ranges::none_of(files, [&](const NamedFile& file) { return file.name == target.index_member; })) {
                files.push_back({std::string(target.index_member), std::string(target.index)});
            }
            return {{model_name, input.starts_with("PK") ? std::string(input) : zip_of(files)}};
        case Wrapper::Draco:
            return {{"model.glb", glb_of({{"", draco_document(input.size())}, {"", std::string(input)}})}};
        case Wrapper::Texture: break;
    }
    return {{"model.obj", "mtllib m.mtl\nusemtl m\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n"},
            {"m.mtl", "newmtl m\nmap_Kd texture\n"},
            {"texture", std::string(input)}};
}

}  // namespace

const Target* find_target(std::string_view name) {
    for (const auto& target : targets)
        if (target.name == name) return &target;
    return nullptr;
}

Result<std::string> write_input(const Target& target, std::string_view input, const std::string& folder) {
    for (const auto& name : TRY(list_directory(folder))) TRY(remove_file(join_path(folder, name)));

    const auto files = files_of(target, input);
    for (const auto& [name, content] : files) {
        // A mutated name must not lead out of the folder. One that no file can have is simply a missing file.
        if (name.find('/') == name.npos) (void)write_file(join_path(folder, name), as_bytes(content));
    }
    auto model = join_path(folder, files[0].name);
    TRY(file_status(model));
    return model;
}

}  // namespace kestrune::fuzz
