#include "model-import/texture_file.hpp"

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "image/decode.hpp"

namespace kestrune {

std::string side_file_path(std::string_view folder, std::string_view name) {
    return join_path(folder, replace_all(name, "\\", "/"));
}

std::shared_ptr<const Image> decode_texture(ByteSpan bytes) {
    auto image = decode_image_bytes(bytes);
    return image ? std::make_shared<const Image>(*std::move(image)) : nullptr;
}

std::shared_ptr<const Image> load_texture_file(const std::string& path) {
    const auto bytes = read_file(path);
    return bytes ? decode_texture(*bytes) : nullptr;
}

}  // namespace kestrune
