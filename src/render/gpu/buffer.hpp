#pragma once

#include <memory>

#include "base/bytes.hpp"
#include "render/gpu/object.hpp"

namespace kestrune::gpu {

/// Bytes on the device: vertices, indices or a uniform block.
class Buffer {
public:
    Buffer() = default;
    /// A buffer of undefined content, to be filled with `write` or `replace`.
    Buffer(std::string_view label, std::size_t size);
    Buffer(std::string_view label, ByteSpan contents);
    /// A buffer over `contents`, which `owner` keeps alive and nobody changes. Only where `can_share`.
    Buffer(std::string_view label, ByteSpan contents, std::shared_ptr<const void> owner);

    /// Changes a range, which must lie inside the buffer.
    void write(std::size_t offset, ByteSpan bytes);

    /// Gives the buffer new contents of any size, without waiting for draws that use the old ones.
    void replace(ByteSpan contents);

    std::size_t size() const { return size_; }
    std::uint32_t id() const { return object_.id(); }

private:
    std::shared_ptr<const void> owner_;
    Object object_;
    std::size_t size_ = 0;
};

/// Whether a buffer can use this memory in place, which spares a large model its copy.
bool can_share(ByteSpan contents);

}  // namespace kestrune::gpu
