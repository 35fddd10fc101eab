#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/file.hpp"
#include "image/image.hpp"

namespace kestrune {

/// The path of a file that a model in `folder` names. Models made on Windows separate folders with backslashes.
std::string side_file_path(std::string_view folder, std::string_view name);

/// The regular file that a model in `folder` names, where it is found first: at the path as written; by its name
/// alone beside the model; in a "textures" or "Textures" folder beside it. A model made on another machine names
/// folders that this one does not have. A path on a network share is never opened.
std::optional<std::string> find_side_file(std::string_view folder, std::string_view name);

/// Where the bytes that an image was decoded from can be found again: a part of a file, read anew as long as the file
/// has not changed, or bytes that are kept for want of a file.
class EncodedBytes {
public:
    EncodedBytes() = default;
    static EncodedBytes in_file(std::string path, const FileStatus& status, std::uint64_t offset, std::uint64_t size);
    static EncodedBytes kept(std::shared_ptr<const Bytes> bytes);

    explicit operator bool() const { return kept_ || !path_.empty(); }
    /// Fails where the file has changed or is gone.
    Result<std::shared_ptr<const Bytes>> read() const;

private:
    std::shared_ptr<const Bytes> kept_;
    std::string path_;
    FileStatus status_{};
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
};

/// An image known by its header: its size, and where its bytes are. Its pixels are decoded when they are needed, so
/// that a model's images need not all stand in memory at once.
struct EncodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    EncodedBytes bytes;

    std::uint64_t pixel_count() const { return std::uint64_t{width} * height; }
    /// Decoded anew where no caller still holds the pixels of an earlier call, which are shared: the two channels of
    /// one metal-roughness map are made at about the same time. Null where the bytes cannot be read again or do not
    /// decode to this size.
    std::shared_ptr<const Image> decode() const;

    struct Latest {
        std::mutex mutex;
        std::weak_ptr<const Image> image;
    };
    std::shared_ptr<Latest> latest = std::make_shared<Latest>();
};

using SharedEncodedImage = std::shared_ptr<const EncodedImage>;

/// Decodes the textures of one model, on any number of threads. One that cannot be read or decoded is null: it never
/// fails an import.
///
/// Thirty bytes can hold an image of 500 MB, and a model can name them a thousand times. So the pixels of all textures
/// together must stay in proportion to the data behind them, and a texture beyond that is null too.
class TextureReader {
public:
    /// A file is decoded once, however its path is spelled.
    std::shared_ptr<const Image> load_file(const std::string& path);
    /// For bytes that hold no other texture.
    std::shared_ptr<const Image> decode(ByteSpan bytes);

    /// Like `load_file`, `decode` and `decode_part`, but reading the header alone, and taking room for the pixels that
    /// it announces. Null where the header cannot be read.
    SharedEncodedImage look_at_file(const std::string& path);
    SharedEncodedImage look_at(std::shared_ptr<const Bytes> bytes);
    /// `where` says where the bytes can be read again.
    SharedEncodedImage look_at_part(ByteSpan bytes, EncodedBytes where);

    /// Declares data that several textures may be cut from, for `decode_part` and `look_at_part`.
    void add_source(std::uint64_t size);
    std::shared_ptr<const Image> decode_part(ByteSpan bytes);

    /// Asks for room for an image that is made from others.
    bool take_pixels(std::uint64_t count);

private:
    struct FileImage {
        std::mutex mutex;
        bool is_tried = false;
        std::shared_ptr<const Image> image;
        SharedEncodedImage encoded;
    };

    /// The file's entry, tried once: `read` is given the file's bytes and where they can be read again.
    template <class Read>
    FileImage* try_file(const std::string& path, Read read);

    static constexpr std::uint64_t free_pixels = 1 << 28;
    static constexpr std::uint64_t pixels_per_byte = 256;

    std::mutex mutex_;
    std::map<std::string, FileImage> files_;
    std::uint64_t pixels_left_ = free_pixels;
};

}  // namespace kestrune
