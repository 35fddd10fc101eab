#pragma once

#include <memory>
#include <optional>

#include "render/gpu/buffer.hpp"
#include "render/gpu/framebuffer.hpp"
#include "render/gpu/program.hpp"
#include "render/gpu/sampler.hpp"

namespace kestrune::gpu {

/// A rectangle of pixels, measured from the top left corner.
struct Rect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Rect&) const = default;
};

/// How a fragment's colour meets the target. `Straight` multiplies it by its alpha first; `KeepTarget` discards it.
enum class Blend : std::uint8_t { Replace, Straight, Premultiplied, KeepTarget };
enum class Depth : std::uint8_t { Ignore, Test, TestAndWrite };
enum class Cull : std::uint8_t { None, Back, Front };

struct DrawState {
    Blend blend = Blend::Replace;
    Depth depth = Depth::Ignore;
    Cull cull = Cull::None;
    /// Pushes triangles back a little, so that lines along their edges win the depth test.
    bool depth_bias = false;

    bool operator==(const DrawState&) const = default;
};

/// `Unorm8` reads as a float from 0 to 1, `Uint32` as an unsigned integer.
/// `Snorm10x3_2` is four signed normalized numbers in 32 bits, x in the lowest 10 and w in the top 2.
enum class Component : std::uint8_t { Float, Unorm8, Uint32, Snorm10x3_2, Snorm16 };

struct VertexAttribute {
    std::uint32_t location = 0;
    Component component = Component::Float;
    std::uint32_t count = 0;
    std::size_t offset = 0;
};

struct VertexLayout {
    std::size_t stride = 0;
    std::span<const VertexAttribute> attributes;
};

enum class IndexType : std::uint8_t { Uint16, Uint32 };
enum class Primitive : std::uint8_t { Triangles, Lines, Points };

/// A run of draws into one framebuffer; one pass exists at a time. It starts with the default `DrawState` and no
/// scissor. Textures, blocks and uniforms are given after `use`, and a name the program does not use is ignored.
class Pass {
public:
    /// With `clear`, the target starts out in that colour and at the far depth.
    Pass(std::string_view label, const Framebuffer& target, std::optional<Vec4> clear = std::nullopt);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass();

    void set_state(const DrawState& state);
    void set_scissor(Rect rect);

    void use(const Program& program);
    /// The texture is read its own way, or `sampler`'s.
    void bind(std::string_view sampler, const Texture& texture);
    void bind(std::string_view name, const Texture& texture, const Sampler& sampler);
    void bind(std::string_view block, const Buffer& buffer);
    /// Gives a uniform block the contents of a record in std140 layout.
    template <class Record>
    void set_block(std::string_view block, const Record& record) {
        stream_block(block, std::as_bytes(std::span(&record, 1)));
    }
    void set(std::string_view uniform, float value);
    void set(std::string_view uniform, Vec2 value);
    void set(std::string_view uniform, Vec3 value);
    void set(std::string_view uniform, Vec4 value);
    void set(std::string_view uniform, const Mat4& value);

    /// An attribute that the layout leaves out reads as (0, 0, 0, 1).
    void set_vertices(const Buffer& buffer, const VertexLayout& layout);
    void set_indices(const Buffer& buffer, IndexType type = IndexType::Uint32);

    void draw(Primitive primitive, std::size_t first, std::size_t count);
    void draw_indexed(Primitive primitive, std::size_t first, std::size_t count, std::size_t base_vertex = 0);
    /// Draws the three vertices of a shader that covers the target with one triangle.
    void draw_fullscreen() { draw(Primitive::Triangles, 0, 3); }

private:
    std::optional<std::uint32_t> slot(std::string_view name) const;
    void stream_block(std::string_view block, ByteSpan contents);
    bool can_draw() const { return program_ != nullptr && program_->id() != 0; }

    Object vertex_array_;
    Size target_size_;
    const Program* program_ = nullptr;
    IndexType index_type_ = IndexType::Uint32;
    std::uint32_t attribute_end_ = 0;
    /// By binding point.
    std::vector<Buffer> block_buffers_;
    std::unique_ptr<class SetupQueue> setup_;
};

}  // namespace kestrune::gpu
