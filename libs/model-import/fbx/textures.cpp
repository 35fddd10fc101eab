#include "model-import/fbx/textures.hpp"

#include <algorithm>
#include <map>

#include "base/parallel.hpp"
#include "base/text.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune::fbx {
namespace {

constexpr std::string_view relative_path_record = "RelativeFilename";
constexpr std::string_view path_records[] = {relative_path_record, "FileName", "Filename"};

/// One place where an image may be. Sources with the same name are the same.
struct ImageSource {
    /// For a file, its path.
    std::string name;
    /// Empty for a file.
    ByteSpan embedded;
};

struct DecodedImage {
    /// Null when the source holds no image.
    std::shared_ptr<const Image> image;
    std::size_t pixel_hash = 0;
};

/// By the name of the source.
using FbxImageCache = std::unordered_map<std::string, DecodedImage>;

/// The Videos that carry an image, by the key of the path that they name.
using VideosByPath = std::unordered_map<std::string, const FbxObjectRecord*>;

struct TextureSearch {
    ObjectId texture;
    /// The most trusted first.
    std::vector<ImageSource> sources;
    std::size_t current = 0;
};

/// With forward slashes; empty when the record names none, or one that is longer than any system allows.
std::string named_path(const FbxNode& object, std::string_view record) {
    constexpr std::size_t max_path_size = 4096;

    const auto* child = find_child(object, record);
    if (!child || property_as_bytes(*child, 0).value_or(ByteSpan()).size() > max_path_size) return {};
    return replace_all(child_text(object, record).value_or(""), "\\", "/");
}

/// The same for every spelling of a path.
std::optional<std::string> fbx_texture_path_key(const FbxNode& object) {
    for (const auto record : path_records) {
        auto path = named_path(object, record);
        if (!path.empty()) return to_ascii_lower(path.erase(0, path.find_first_not_of("./")));
    }
    return std::nullopt;
}

std::optional<std::string> read_fbx_texture_path(const FbxNode& object, std::string_view model_folder) {
    for (const auto record : path_records) {
        auto path = named_path(object, record);
        if (path.empty()) continue;
        if (record == relative_path_record) path.erase(0, path.find_first_not_of('/'));
        if (auto found = find_side_file(model_folder, path)) return found;
    }
    return std::nullopt;
}

VideosByPath index_videos(const FbxDocumentIndex& index) {
    VideosByPath videos;
    for (const auto* video : index.objects_of({"Video"})) {
        if (embedded_content(*video->record).empty()) continue;
        if (const auto key = fbx_texture_path_key(*video->record)) videos.try_emplace(*key, video);
    }
    return videos;
}

/// Exporters embed an image once, in the first Video that names its path, and leave the other Videos empty.
const FbxObjectRecord* find_video_by_path(const ObjectList& objects, const VideosByPath& videos) {
    for (const auto* object : objects) {
        const auto key = fbx_texture_path_key(*object->record);
        if (!key) continue;
        const auto video = videos.find(*key);
        return video == videos.end() ? nullptr : video->second;
    }
    return nullptr;
}

std::vector<ImageSource> list_sources(const FbxObjectRecord& texture, const FbxDocumentIndex& index,
                                      const VideosByPath& videos, std::string_view model_folder) {
    std::vector<ImageSource> sources;
    const auto add_embedded = [&](const FbxObjectRecord* object) {
        const auto content = object ? embedded_content(*object->record) : ByteSpan();
        if (!content.empty()) sources.push_back({fmt::format("fbx_embedded_{}", object->id), content});
    };

    ObjectList holders;
    for (const auto& connection : index.connections_to(texture.id)) {
        if (!connection.is_op) holders.push_back(connection.child);
    }
    std::ranges::for_each(holders, add_embedded);
    holders.push_back(&texture);
    add_embedded(find_video_by_path(holders, videos));
    add_embedded(&texture);
    for (const auto* holder : holders) {
        if (auto path = read_fbx_texture_path(*holder->record, model_folder)) sources.push_back({*std::move(path)});
    }
    return sources;
}

DecodedImage decode_fbx_image(const ImageSource& source, TextureReader& reader) {
    auto image = source.embedded.empty() ? reader.load_file(source.name) : reader.decode(source.embedded);
    if (!image) return {};
    const auto hash = std::hash<std::string_view>()(as_text(bytes_of(image->pixels)));
    return {std::move(image), hash};
}

/// Moves every search past the sources known to hold no image, and decodes those that they then stand at. Returns
/// whether there were any.
bool decode_next_sources(std::vector<TextureSearch>& searches, FbxImageCache& cache, TextureReader& reader) {
    std::unordered_map<std::string_view, const ImageSource*> untried;
    for (auto& [texture, sources, current] : searches) {
        for (; current < sources.size(); ++current) {
            const auto known = cache.find(sources[current].name);
            if (known == cache.end()) untried.try_emplace(sources[current].name, &sources[current]);
            if (known == cache.end() || known->second.image) break;
        }
    }
    std::vector<std::pair<const ImageSource*, DecodedImage*>> jobs;
    jobs.reserve(untried.size());
    for (const auto& [name, source] : untried) jobs.emplace_back(source, &cache[source->name]);
    parallel_tasks(jobs.size(), [&](std::size_t i) { *jobs[i].second = decode_fbx_image(*jobs[i].first, reader); });
    return !jobs.empty();
}

FbxTextures list_distinct_images(const std::vector<TextureSearch>& searches, const FbxImageCache& cache) {
    FbxTextures result;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::size_t>, std::size_t> by_content;
    for (const auto& [texture, sources, current] : searches) {
        if (current == sources.size()) continue;
        const auto& name = sources[current].name;
        const auto& [image, hash] = cache.at(name);
        const auto [entry, is_new] =
            by_content.try_emplace({image->width, image->height, hash}, result.textures.size());
        if (is_new) result.textures.push_back({name, image});
        result.texture_index_map[texture] = entry->second;
    }
    return result;
}

}  // namespace

FbxTextures build_fbx_textures(const FbxDocumentIndex& index, std::string_view model_folder) {
    const auto videos = index_videos(index);
    std::vector<TextureSearch> searches;
    for (const auto* texture : index.objects_of({"Texture"})) {
        searches.push_back({texture->id, list_sources(*texture, index, videos, model_folder)});
    }
    FbxImageCache cache;
    TextureReader reader;
    while (decode_next_sources(searches, cache, reader)) continue;
    return list_distinct_images(searches, cache);
}

}  // namespace kestrune::fbx
