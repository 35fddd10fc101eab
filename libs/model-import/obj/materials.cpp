#include "model-import/obj/materials.hpp"

#include <algorithm>

#include "base/file.hpp"
#include "base/parallel.hpp"
#include "base/text.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune::obj {
namespace {

using SharedImage = std::shared_ptr<const Image>;

constexpr std::string_view normal_suffixes[] = {"_normal.png", "_norm.png", "_n.png", "_Normal.png"};
constexpr std::string_view roughness_suffixes[] = {"_roughness.png", "_rough.png", "_r.png"};
constexpr std::string_view metallic_suffixes[] = {"_metallic.png", "_metal.png", "_m.png"};

// Textures in the result are shared by `key`, decoded images by `path`. A named file has the
// cleaned reference as its key, a companion its whole path.
struct TextureFile {
    std::string key;
    std::string path;
};

/// The file that a material names for a role, and the one that stands in when that gives no image.
struct Candidates {
    std::optional<TextureFile> named;
    std::optional<TextureFile> companion;
};

struct MaterialFiles {
    Candidates diffuse, normal, roughness, metallic;
};

// Gives nothing for a missing reference or one that holds only options. A file that is not found
// still gets a path, so the material keeps a texture entry for it.
std::optional<TextureFile> named_file(std::string_view folder, const std::optional<std::string>& reference) {
    const auto name = reference ? clean_texture_reference(*reference) : std::string_view();
    if (name.empty()) return std::nullopt;
    return TextureFile{std::string(name), find_side_file(folder, name).value_or(side_file_path(folder, name))};
}

// The stem comes from the resolved path and so keeps its folder: "tex/wood.jpg" becomes
// "tex/wood", and the first suffix that makes an existing file wins. An extension outside the list
// stays, as in "wood.tga_normal.png".
std::optional<TextureFile> find_companion_textures(const std::optional<TextureFile>& diffuse,
                                                   std::span<const std::string_view> suffixes) {
    if (!diffuse) return std::nullopt;
    std::string_view stem = diffuse->path;
    for (const std::string_view extension : {".png", ".jpg", ".jpeg"}) {
        if (stem.ends_with(extension)) stem.remove_suffix(extension.size());
    }
    for (const auto suffix : suffixes) {
        if (const auto path = std::string(stem).append(suffix); is_regular_file(path)) return TextureFile{path, path};
    }
    return std::nullopt;
}

// Ignoring case lets "map_pr" serve as well as "map_Pr". Should a material have both, the first in
// the map's order wins.
std::optional<std::string> further_key(const Material& material, std::string_view wanted) {
    for (const auto& [key, value] : material.unknown_param) {
        if (equals_ignore_ascii_case(key, wanted)) return value;
    }
    return std::nullopt;
}

MaterialFiles files_of(const Material& material, std::string_view folder) {
    const auto diffuse = named_file(folder, material.diffuse_texture);
    // The companion is looked up even when the material names a file, because whether that file
    // gives an image is known only after loading. Without a diffuse map there are no companions.
    const auto candidates = [&](const std::optional<std::string>& reference,
                                std::span<const std::string_view> suffixes) {
        return Candidates{named_file(folder, reference), find_companion_textures(diffuse, suffixes)};
    };
    return {.diffuse = {diffuse},
            .normal = candidates(material.normal_texture, normal_suffixes),
            .roughness = candidates(further_key(material, "map_Pr"), roughness_suffixes),
            .metallic = candidates(further_key(material, "map_Pm"), metallic_suffixes)};
}

/// Every file that may be needed, decoded once, by its path.
std::map<std::string, SharedImage> load_images(std::span<const MaterialFiles> materials, TextureReader& reader) {
    std::map<std::string, SharedImage> images;
    // All entries are made before the tasks start, so the map keeps its shape while they run and
    // each task fills the value of its own entry. Iterators of a std::map survive later
    // insertions.
    std::vector<decltype(images)::iterator> entries;
    for (const auto& files : materials) {
        for (const auto* role : {&files.diffuse, &files.normal, &files.roughness, &files.metallic}) {
            for (const auto& file : {role->named, role->companion}) {
                if (file && !images.contains(file->path)) entries.push_back(images.try_emplace(file->path).first);
            }
        }
    }
    parallel_tasks(entries.size(), [&](std::size_t i) { entries[i]->second = reader.load_file(entries[i]->first); });
    return images;
}

/// The luminance of the texel of `map` that lies nearest to (x, y) of `target`.
std::uint8_t grey_at(const Image& map, const Image& target, std::size_t x, std::size_t y) {
    // The row must be rounded down before it is multiplied by the width. From a 2x2 map to a 4x4
    // target, (3, 2) reads row 2 * 2 / 4 = 1 and column 3 * 2 / 4 = 1, which is texel 3.
    return map.luminance_at(y * map.height / target.height * map.width + x * map.width / target.width);
}

// At least one of the two must be given. The roughness map sets the size if there is one, and the
// metallic map is sampled to fit. The second byte of a texel holds roughness and the third
// metallic, as in glTF; a missing map counts as 255 for roughness and 0 for metallic.
SharedImage pack_metallic_roughness(const SharedImage& roughness, const SharedImage& metallic) {
    const auto& sized_by = roughness ? *roughness : *metallic;
    Image packed{sized_by.width, sized_by.height, Bulk<std::uint8_t>(sized_by.pixels.size())};
    parallel_for(packed.pixel_count(), [&](std::size_t i) {
        const auto x = i % packed.width, y = i / packed.width;
        packed.pixels[4 * i] = packed.pixels[4 * i + 3] = 255;
        packed.pixels[4 * i + 1] = roughness ? grey_at(*roughness, packed, x, y) : 255;
        packed.pixels[4 * i + 2] = metallic ? grey_at(*metallic, packed, x, y) : 0;
    });
    return std::make_shared<const Image>(std::move(packed));
}

class Converter {
public:
    explicit Converter(std::span<const MaterialFiles> files) : images_(load_images(files, reader_)) {}

    void add(const Material& source, const MaterialFiles& files) {
        const float alpha = std::clamp(source.dissolve.value_or(1.0f), 0.0f, 1.0f);
        // Braced initialisers run in the order written, so a material's new textures are appended
        // as base colour, normal, then metallic-roughness.
        result_.materials.push_back({.name = source.name,
                                     .base_color_texture = load_texture_cached(files.diffuse, result_.has_base_color),
                                     .normal_texture = load_texture_cached(files.normal, result_.has_normal),
                                     .metallic_roughness_texture = metallic_roughness_for(files),
                                     .alpha_mode = alpha < opaque_threshold ? AlphaMode::Blend : AlphaMode::Opaque,
                                     .base_color_factor = Vec4(source.diffuse.value_or(Vec3(1.0f)), alpha)});
    }

    Materials finish() { return std::move(result_); }

private:
    SharedImage image_of(const std::optional<TextureFile>& file) const {
        return file ? images_.at(file->path) : nullptr;
    }

    // The companion wins only when it has an image and the named file has none. Otherwise the
    // named file is returned, with or without an image, or nothing if none is named.
    const std::optional<TextureFile>& best_of(const Candidates& role) const {
        return !image_of(role.named) && image_of(role.companion) ? role.companion : role.named;
    }

    /// A file that is named gets a texture even when it has no image.
    std::optional<std::size_t> load_texture_cached(const Candidates& role, bool& has_image) {
        const auto& file = best_of(role);
        if (!file) return std::nullopt;
        has_image |= image_of(file) != nullptr;
        // The size before the push is the index that a new texture will get. A key seen before
        // gives back its first index and adds nothing.
        const auto [slot, is_new] = slots_.try_emplace(file->key, result_.textures.size());
        if (is_new) result_.textures.push_back({file->key, image_of(file)});
        return slot->second;
    }

    std::optional<std::size_t> metallic_roughness_for(const MaterialFiles& files) {
        const auto roughness = image_of(best_of(files.roughness));
        const auto metallic = image_of(best_of(files.metallic));
        if (!roughness && !metallic) return std::nullopt;
        result_.has_roughness |= roughness != nullptr;
        result_.has_metallic |= metallic != nullptr;

        // Pointers work as keys because each path was decoded into one image. Materials with the
        // same pair share the packed pixels, though each gets a texture entry of its own. When
        // `take_pixels` refuses, the texture is listed without an image.
        auto& packed = packed_[{roughness, metallic}];
        if (!packed && reader_.take_pixels((roughness ? roughness : metallic)->pixel_count()))
            packed = pack_metallic_roughness(roughness, metallic);
        result_.textures.push_back({"obj-metallic-roughness", packed});
        return result_.textures.size() - 1;
    }

    // Must stay in front of `images_`: members are initialised in order of declaration, and
    // loading the images uses the reader.
    TextureReader reader_;
    std::map<std::string, SharedImage> images_;
    std::map<std::string, std::size_t> slots_;
    std::map<std::pair<SharedImage, SharedImage>, SharedImage> packed_;
    Materials result_;
};

}  // namespace

Materials convert_materials(std::span<const Material> materials, std::string_view folder) {
    std::vector<MaterialFiles> files;
    for (const auto& material : materials) files.push_back(files_of(material, folder));
    Converter converter(files);
    for (std::size_t i = 0; i < materials.size(); ++i) converter.add(materials[i], files[i]);
    return converter.finish();
}

}  // namespace kestrune::obj
