#include "render/gpu/pass.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <utility>

#include "render/gpu/device.hpp"

namespace kestrune::gpu {
namespace {

constexpr float depth_bias_per_slope = 1.5f;
constexpr float depth_bias_units = 4.0f;

void set_enabled(GLenum capability, bool enabled) {
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

GLenum gl_primitive(Primitive primitive) {
    if (primitive == Primitive::Triangles) return GL_TRIANGLES;
    return primitive == Primitive::Lines ? GL_LINES : GL_POINTS;
}

}  // namespace

/// A software device sets up every triangle of a draw before it fills one, and lets the setup run ahead of the filling
/// by as much memory as it likes: a few hundred megabytes for a large mesh, and 130 MB for the 650,000 triangles that
/// 400 small textured meshes show. So it gets its triangles in slices, with three at most on their way: a large draw is
/// cut into them, and small ones are counted into them. A slice is a whole number of triangles and of lines.
class SetupQueue {
public:
    SetupQueue() = default;
    SetupQueue(const SetupQueue&) = delete;
    SetupQueue& operator=(const SetupQueue&) = delete;
    ~SetupQueue() {
        for (const auto fence : in_flight_) glDeleteSync(fence);
    }

    /// Calls `draw(offset, size)` for pieces of `count` vertices.
    template <class Draw>
    void submit(std::size_t count, Draw draw) {
        if (!device().is_software) return draw(0, count);
        for (std::size_t first = 0; first < count; first += slice_size) {
            if (queued_ == 0) wait_for_room();
            const auto size = std::min(slice_size, count - first);
            draw(first, size);
            if ((queued_ += size) >= slice_size) end_slice();
        }
    }

private:
    // A slice of 16384 triangles takes the device a few milliseconds to set up, so a fence between slices costs
    // little; three on their way let its filling threads work on two while the third is set up, and hold the setup's
    // memory to that of about 50,000 triangles (150 to 400 bytes each, by the figures above), whatever the scene.
    // Slices twice as large made no frame measurably faster, and cost the first frame of the textured scene 10 MB and
    // that of the torus 7 MB; a fourth slice on its way cost the scene 5 MB, and only two slowed its turning frames by
    // a third.
    static constexpr std::size_t slice_size = std::size_t{3} * 16384;

    void wait_for_room() {
        auto& oldest = in_flight_[slices_ % in_flight_.size()];
        if (!oldest) return;
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(std::exchange(oldest, nullptr));
    }

    void end_slice() {
        in_flight_[slices_++ % in_flight_.size()] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        queued_ = 0;
    }

    std::array<GLsync, 3> in_flight_{};
    std::size_t slices_ = 0;
    std::size_t queued_ = 0;
};

namespace {

/// OpenGL takes offsets into a buffer in the shape of pointers.
const void* as_pointer(std::size_t offset) {
    return reinterpret_cast<const void*>(offset);  // NOLINT(performance-no-int-to-ptr): the form that OpenGL asks for
}

void describe_attribute(const VertexAttribute& attribute, GLsizei stride) {
    const auto count = static_cast<GLint>(attribute.count);
    const void* offset = as_pointer(attribute.offset);
    glEnableVertexAttribArray(attribute.location);
    switch (attribute.component) {
        case Component::Float:
            glVertexAttribPointer(attribute.location, count, GL_FLOAT, GL_FALSE, stride, offset);
            break;
        case Component::Unorm8:
            glVertexAttribPointer(attribute.location, count, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset);
            break;
        case Component::Snorm10x3_2:
            glVertexAttribPointer(attribute.location, count, GL_INT_2_10_10_10_REV, GL_TRUE, stride, offset);
            break;
        case Component::Snorm16:
            glVertexAttribPointer(attribute.location, count, GL_SHORT, GL_TRUE, stride, offset);
            break;
        case Component::Uint32:
            glVertexAttribIPointer(attribute.location, count, GL_UNSIGNED_INT, stride, offset);
            break;
    }
}

}  // namespace

Pass::Pass(std::string_view label, const Framebuffer& target, std::optional<Vec4> clear)
    : vertex_array_(ObjectKind::VertexArray), target_size_(target.size()), setup_(std::make_unique<SetupQueue>()) {
    if (device().has_debug_labels)
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(label.size()), label.data());
    glBindVertexArray(vertex_array_.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.id());
    glViewport(0, 0, static_cast<GLsizei>(target_size_.x), static_cast<GLsizei>(target_size_.y));
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPolygonOffset(depth_bias_per_slope, depth_bias_units);
    if (clear) {
        // Clearing obeys the write masks.
        set_state({.depth = Depth::TestAndWrite});
        glClearColor(clear->r, clear->g, clear->b, clear->a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    set_state({});
}

Pass::~Pass() {
    if (device().has_debug_labels) glPopDebugGroup();
}

void Pass::set_state(const DrawState& state) {
    const GLboolean writes_color = state.blend != Blend::KeepTarget;
    glColorMask(writes_color, writes_color, writes_color, writes_color);
    set_enabled(GL_BLEND, state.blend == Blend::Straight || state.blend == Blend::Premultiplied);
    glBlendFuncSeparate(state.blend == Blend::Straight ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);

    set_enabled(GL_DEPTH_TEST, state.depth != Depth::Ignore);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(state.depth == Depth::TestAndWrite);
    set_enabled(GL_POLYGON_OFFSET_FILL, state.depth_bias);

    set_enabled(GL_CULL_FACE, state.cull != Cull::None);
    glCullFace(state.cull == Cull::Front ? GL_FRONT : GL_BACK);
}

void Pass::set_scissor(Rect rect) {
    const auto bottom = static_cast<GLint>(target_size_.y) - static_cast<GLint>(rect.y + rect.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(rect.x), bottom, static_cast<GLsizei>(rect.width), static_cast<GLsizei>(rect.height));
}

void Pass::use(const Program& program) {
    program_ = &program;
    glUseProgram(program.id());
}

std::optional<std::uint32_t> Pass::slot(std::string_view name) const {
    return program_ != nullptr ? program_->slot(name) : std::nullopt;
}

void Pass::bind(std::string_view sampler, const Texture& texture) {
    if (const auto unit = slot(sampler)) {
        texture.bind(*unit);
        Sampler::unbind(*unit);
    }
}

void Pass::bind(std::string_view name, const Texture& texture, const Sampler& sampler) {
    if (const auto unit = slot(name)) {
        texture.bind(*unit);
        sampler.bind(*unit);
    }
}

void Pass::bind(std::string_view block, const Buffer& buffer) {
    if (const auto binding = slot(block)) glBindBufferBase(GL_UNIFORM_BUFFER, *binding, buffer.id());
}

void Pass::stream_block(std::string_view block, ByteSpan contents) {
    const auto binding = slot(block);
    if (!binding) return;
    while (block_buffers_.size() <= *binding) block_buffers_.emplace_back("Uniform Buffer", 0);
    block_buffers_[*binding].replace(contents);
    glBindBufferBase(GL_UNIFORM_BUFFER, *binding, block_buffers_[*binding].id());
}

void Pass::set(std::string_view uniform, float value) {
    if (const auto location = slot(uniform)) glUniform1f(static_cast<GLint>(*location), value);
}

void Pass::set(std::string_view uniform, Vec2 value) {
    if (const auto location = slot(uniform)) glUniform2fv(static_cast<GLint>(*location), 1, &value.x);
}

void Pass::set(std::string_view uniform, Vec3 value) {
    if (const auto location = slot(uniform)) glUniform3fv(static_cast<GLint>(*location), 1, &value.x);
}

void Pass::set(std::string_view uniform, Vec4 value) {
    if (const auto location = slot(uniform)) glUniform4fv(static_cast<GLint>(*location), 1, &value.x);
}

void Pass::set(std::string_view uniform, const Mat4& value) {
    if (const auto location = slot(uniform))
        glUniformMatrix4fv(static_cast<GLint>(*location), 1, GL_FALSE, &value[0].x);
}

void Pass::set_vertices(const Buffer& buffer, const VertexLayout& layout) {
    for (std::uint32_t location = 0; location < attribute_end_; ++location) glDisableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    for (const VertexAttribute& attribute : layout.attributes) {
        describe_attribute(attribute, static_cast<GLsizei>(layout.stride));
        attribute_end_ = std::max(attribute_end_, attribute.location + 1);
    }
}

void Pass::set_indices(const Buffer& buffer, IndexType type) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.id());
    index_type_ = type;
}

void Pass::draw(Primitive primitive, std::size_t first, std::size_t count) {
    if (!can_draw()) return;
    setup_->submit(count, [&](std::size_t offset, std::size_t size) {
        glDrawArrays(gl_primitive(primitive), static_cast<GLint>(first + offset), static_cast<GLsizei>(size));
    });
}

void Pass::draw_indexed(Primitive primitive, std::size_t first, std::size_t count, std::size_t base_vertex) {
    if (!can_draw()) return;
    const bool narrow = index_type_ == IndexType::Uint16;
    const std::size_t index_size = narrow ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    setup_->submit(count, [&](std::size_t offset, std::size_t size) {
        glDrawElementsBaseVertex(gl_primitive(primitive), static_cast<GLsizei>(size),
                                 narrow ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                 as_pointer((first + offset) * index_size), static_cast<GLint>(base_vertex));
    });
}

}  // namespace kestrune::gpu
