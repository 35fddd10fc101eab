/*
 * Creates and refills OpenGL buffers. Each operation binds the buffer, works on it and resets the
 * binding to 0. `write` keeps the storage, while `replace` allocates it anew under the same id, so
 * whoever holds the id need not be told.
 */
#include "render/gpu/buffer.hpp"

#include <epoxy/gl.h>

#include "render/gpu/device.hpp"

namespace kestrune::gpu {
namespace {

/// A binding point that no draw reads, so that filling a buffer disturbs no pass.
constexpr GLenum staging_target = GL_COPY_WRITE_BUFFER;

Object create_buffer(std::string_view label, GLenum target, std::size_t size, const void* contents) {
    Object buffer(ObjectKind::Buffer);
    glBindBuffer(target, buffer.id());
    glBufferData(target, static_cast<GLsizeiptr>(size), contents, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    // A generated name becomes a buffer only once it is bound, so the label has to come after the
    // binding.
    buffer.set_label(label);
    return buffer;
}

}  // namespace

Buffer::Buffer(std::string_view label, std::size_t size)
    : object_(create_buffer(label, staging_target, size, nullptr)), size_(size) {}

Buffer::Buffer(std::string_view label, ByteSpan contents)
    : object_(create_buffer(label, staging_target, contents.size(), contents.data())), size_(contents.size()) {}

// This target makes OpenGL use the memory itself. Members are destroyed in reverse order, so the
// buffer is deleted before `owner_` lets the memory go.
Buffer::Buffer(std::string_view label, ByteSpan contents, std::shared_ptr<const void> owner)
    : owner_(std::move(owner)),
      object_(create_buffer(label, GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, contents.size(), contents.data())),
      size_(contents.size()) {}

void Buffer::write(std::size_t offset, ByteSpan bytes) {
    glBindBuffer(staging_target, id());
    glBufferSubData(staging_target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    glBindBuffer(staging_target, 0);
}

void Buffer::replace(ByteSpan contents) {
    size_ = contents.size();
    glBindBuffer(staging_target, id());
    glBufferData(staging_target, static_cast<GLsizeiptr>(size_), contents.data(), GL_STREAM_DRAW);
    glBindBuffer(staging_target, 0);
}

bool can_share(ByteSpan contents) {
    constexpr std::uintptr_t page_size = 4096;

    // Pinned memory has to begin on a page boundary: address 8192 qualifies, 8200 does not.
    const bool starts_page = reinterpret_cast<std::uintptr_t>(contents.data()) % page_size == 0;
    return device().shares_memory && starts_page && contents.size() >= page_size;
}

}  // namespace kestrune::gpu
