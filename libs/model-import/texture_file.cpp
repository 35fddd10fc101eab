/*
 * Finds the image files that a model names and turns encoded bytes into images, either at once or
 * on demand. `TextureReader` keeps one entry per canonical path and one pixel budget for all its
 * threads: each source adds to the budget, and each image takes its pixels from it before it is
 * accepted. The `look_at` calls take that room from the header alone and return an `EncodedImage`,
 * whose `decode` later reads the bytes again without touching the budget.
 */
#include "model-import/texture_file.hpp"

#include <vector>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "image/decode.hpp"

namespace kestrune {

std::string side_file_path(std::string_view folder, std::string_view name) {
    return join_path(folder, replace_all(name, "\\", "/"));
}

std::optional<std::string> find_side_file(std::string_view folder, std::string_view name) {
    constexpr std::string_view texture_folders[] = {"", "textures", "Textures"};

    std::vector<std::string> candidates{side_file_path(folder, name)};
    // "maps/wood.png" is also tried as "wood.png" in the three folders. A name that ends in a
    // separator has no bare part and gets the first candidate only.
    if (const auto bare = after_last_separator(name); !bare.empty()) {
        for (const auto below : texture_folders) candidates.push_back(join_path(join_path(folder, below), bare));
    }
    for (auto& candidate : candidates) {
        // Tested before the file system is asked, so a share is not even probed. Backslashes in
        // the name are slashes by now.
        const bool is_on_network = candidate.starts_with("//");
        if (!is_on_network && is_regular_file(candidate)) return std::move(candidate);
    }
    return std::nullopt;
}

EncodedBytes EncodedBytes::in_file(std::string path, const FileStatus& status, std::uint64_t offset,
                                   std::uint64_t size) {
    EncodedBytes encoded;
    encoded.path_ = std::move(path);
    encoded.status_ = status;
    encoded.offset_ = offset;
    encoded.size_ = size;
    return encoded;
}

EncodedBytes EncodedBytes::kept(std::shared_ptr<const Bytes> bytes) {
    EncodedBytes encoded;
    encoded.kept_ = std::move(bytes);
    return encoded;
}

Result<std::shared_ptr<const Bytes>> EncodedBytes::read() const {
    if (kept_) return kept_;
    if (path_.empty()) return fail("no bytes to read");
    const auto file = TRY(File::open(path_));
    TRY(check_unchanged(file, path_, status_));
    // Subtracting avoids a sum that could wrap: offset 90 and size 20 in 100 bytes fail, as 20 >
    // 10.
    if (offset_ > file.size() || size_ > file.size() - offset_)
        return fail("{} is shorter than before", utf8_lossy(path_));
    Bytes bytes(size_);
    TRY(file.read_at(offset_, bytes));
    return std::make_shared<const Bytes>(std::move(bytes));
}

std::shared_ptr<const Image> EncodedImage::decode() const {
    // Held while decoding, so a second caller waits and then shares the first one's pixels.
    const std::scoped_lock lock(latest->mutex);
    if (auto held = latest->image.lock()) return held;
    const auto read = bytes.read();
    if (!read) return nullptr;
    auto image = decode_image_if(**read, [&](std::uint64_t count) { return count == pixel_count(); });
    if (!image) return nullptr;
    auto shared = std::make_shared<const Image>(*std::move(image));
    latest->image = shared;
    return shared;
}

template <class Read>
TextureReader::FileImage* TextureReader::try_file(const std::string& path, Read read) {
    const auto real_path = canonical_path(path);
    if (!real_path) return nullptr;

    // Held for the lookup alone: `read` locks `mutex_` again through the budget and would
    // deadlock. The reference outlives the lock because a map's entries stay put when others are
    // inserted.
    std::unique_lock lock(mutex_);
    auto& file = files_[*real_path];
    lock.unlock();

    const std::scoped_lock file_lock(file.mutex);
    // Marked before reading, so a failure is not retried.
    if (!std::exchange(file.is_tried, true)) {
        // The status is taken first: a file that changes while it is read is then found changed when read again.
        const auto status = file_status(*real_path);
        if (const auto bytes = status ? read_file(*real_path) : Result<Bytes>(fail("{}", status.error().message))) {
            read(file, *bytes, EncodedBytes::in_file(*real_path, *status, 0, bytes->size()));
        }
    }
    return &file;
}

std::shared_ptr<const Image> TextureReader::load_file(const std::string& path) {
    const auto* file =
        try_file(path, [&](FileImage& entry, ByteSpan bytes, const EncodedBytes&) { entry.image = decode(bytes); });
    return file ? file->image : nullptr;
}

SharedEncodedImage TextureReader::look_at_file(const std::string& path) {
    const auto* file = try_file(path, [&](FileImage& entry, ByteSpan bytes, EncodedBytes where) {
        add_source(bytes.size());
        entry.encoded = look_at_part(bytes, std::move(where));
    });
    return file ? file->encoded : nullptr;
}

SharedEncodedImage TextureReader::look_at(std::shared_ptr<const Bytes> bytes) {
    add_source(bytes->size());
    const ByteSpan span = *bytes;
    return look_at_part(span, EncodedBytes::kept(std::move(bytes)));
}

SharedEncodedImage TextureReader::look_at_part(ByteSpan bytes, EncodedBytes where) {
    const auto size = read_image_size(bytes);
    // Widened first, since 65536 x 65536 would wrap to zero in 32 bits. An unreadable header takes
    // no room.
    if (!size || !take_pixels(std::uint64_t{size->width} * size->height)) return nullptr;
    return std::make_shared<const EncodedImage>(EncodedImage{size->width, size->height, std::move(where)});
}

std::shared_ptr<const Image> TextureReader::decode(ByteSpan bytes) {
    add_source(bytes.size());
    return decode_part(bytes);
}

void TextureReader::add_source(std::uint64_t size) {
    const std::scoped_lock lock(mutex_);
    pixels_left_ += size * pixels_per_byte;
}

std::shared_ptr<const Image> TextureReader::decode_part(ByteSpan bytes) {
    // Room taken here is not given back if decoding then fails.
    auto image = decode_image_if(bytes, [this](std::uint64_t pixels) { return take_pixels(pixels); });
    return image ? std::make_shared<const Image>(*std::move(image)) : nullptr;
}

bool TextureReader::take_pixels(std::uint64_t count) {
    // One lock spans test and subtraction, so two threads cannot spend the same pixels. A refusal
    // leaves the budget whole for smaller images.
    const std::scoped_lock lock(mutex_);
    if (count > pixels_left_) return false;
    pixels_left_ -= count;
    return true;
}

}  // namespace kestrune
