/*
 * Assembles shader variants from embedded GLSL files and keeps the compiled programs. Features
 * become a block of defines, which is put before the source of both stages and also serves in the
 * cache key. Include lines are replaced by the named file's text before a program is built.
 */
#include "render/shaders.hpp"

#include "base/embedded.hpp"

namespace kestrune {

EmbeddedFiles shader_files();

namespace {

// Indexed by slot, so the order must be that of the texture slots.
constexpr std::array<std::string_view, texture_slot_count> map_macros{
    "BASE_COLOR_MAP", "NORMAL_MAP", "METALLIC_MAP", "ROUGHNESS_MAP", "EMISSIVE_MAP", "OCCLUSION_MAP", "SPECULAR_MAP"};

std::string macro_definitions(const ShaderFeatures& features) {
    std::string text;
    const auto define_if = [&](bool wanted, std::string_view macro) {
        if (wanted) text.append("#define ").append(macro).append("\n");
    };
    define_if(features.skinned, "SKINNED");
    define_if(features.vertex_colors, "VERTEX_COLORS");
    define_if(features.alpha_test, "ALPHA_TEST");
    define_if(features.face_normals, "FACE_NORMALS");
    define_if(features.mapped_uvs, "MAPPED_UVS");
    define_if(features.second_uv_set, "SECOND_UV_SET");
    define_if(features.metallic_in_alpha, "METALLIC_IN_ALPHA");
    define_if(features.roughness_in_alpha, "ROUGHNESS_IN_ALPHA");
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) define_if(features.maps[slot], map_macros[slot]);
    return text;
}

/// GLSL has no #include of its own.
std::string with_includes(std::string_view file) {
    constexpr std::string_view directive = "#include \"";

    std::string text(as_text(find_embedded(shader_files(), file)));
    // The search resumes where the text went in, so includes inside it are expanded too. A file
    // must therefore not include itself, even through another.
    for (auto start = text.find(directive); start != std::string::npos; start = text.find(directive, start)) {
        const auto name = start + directive.size();
        const auto end = text.find('"', name);
        text.replace(start, end + 1 - start, as_text(find_embedded(shader_files(), text.substr(name, end - name))));
    }
    return text;
}

}  // namespace

// The reference stays valid as further variants are added, since map nodes do not move. The key
// only views the file names, so their text must outlive the cache.
const gpu::Program& ShaderCache::get(Shader shader, const ShaderFeatures& features) {
    const auto macros = macro_definitions(features);
    const auto [entry, is_new] = programs_.try_emplace({shader.vertex, shader.fragment, macros});
    if (is_new) {
        entry->second = gpu::Program(shader.fragment, macros + with_includes(shader.vertex),
                                     macros + with_includes(shader.fragment));
    }
    return entry->second;
}

}  // namespace kestrune
