/*
 * Builds a GL program from two shader sources and turns the names in it into numbers for a pass to
 * bind to. The constructor compiles both stages, links them and then fills one table with texture
 * units, uniform locations and block binding points, which `slot` searches. Build errors go to the
 * log, and a program that fails to link keeps an empty table.
 */
#include "render/gpu/program.hpp"

#include <epoxy/gl.h>

#include <array>

#include "utils/logger.hpp"

namespace kestrune::gpu {
namespace {

constexpr std::string_view version_line = "#version 410 core\n";

using NameText = std::array<char, 128>;
using LogText = std::array<char, 2048>;

// Explicit lengths are passed, so a source needs no terminating zero. A shader that fails to
// compile is still attached: the link then fails too, and the constructor handles both cases in
// one place.
void attach_stage(GLuint program, GLenum stage, std::string_view label, std::string_view source) {
    const std::array texts{version_line.data(), source.data()};
    const std::array lengths{static_cast<GLint>(version_line.size()), static_cast<GLint>(source.size())};
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), lengths.data());
    glCompileShader(shader);

    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_FALSE) {
        LogText log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        log_error("Shader {} does not compile: {}", label, log.data());
    }
    glAttachShader(program, shader);
    // This only marks the shader, which lives on while the program has it attached.
    glDeleteShader(shader);
}

GLuint program_value(GLuint program, GLenum name) {
    GLint value = 0;
    glGetProgramiv(program, name, &value);
    return static_cast<GLuint>(value);
}

bool is_sampler(GLenum type) {
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_2D_MULTISAMPLE;
}

}  // namespace

Program::Program(std::string_view label, std::string_view vertex_source, std::string_view fragment_source)
    : object_(ObjectKind::Program) {
    attach_stage(id(), GL_VERTEX_SHADER, label, vertex_source);
    attach_stage(id(), GL_FRAGMENT_SHADER, label, fragment_source);
    glLinkProgram(id());
    if (program_value(id(), GL_LINK_STATUS) == GL_FALSE) {
        LogText log{};
        glGetProgramInfoLog(id(), static_cast<GLsizei>(log.size()), nullptr, log.data());
        log_error("Shader {} does not link: {}", label, log.data());
        object_ = {};
        return;
    }
    object_.set_label(label);
    assign_uniform_slots();
    assign_block_slots();
}

std::optional<std::uint32_t> Program::slot(std::string_view name) const {
    for (const Slot& candidate : slots_)
        if (candidate.name == name) return candidate.index;
    return std::nullopt;
}

// Samplers are numbered from unit 0 in the order GL lists them; other uniforms keep their
// location. A plain uniform at location 0 followed by two samplers gives the slots 0, 0 and 1.
void Program::assign_uniform_slots() {
    std::uint32_t next_unit = 0;
    for (GLuint uniform = 0; uniform < program_value(id(), GL_ACTIVE_UNIFORMS); ++uniform) {
        NameText name{};
        GLint count = 0;
        GLenum type = 0;
        glGetActiveUniform(id(), uniform, static_cast<GLsizei>(name.size()), nullptr, &count, &type, name.data());
        const GLint location = glGetUniformLocation(id(), name.data());
        const bool is_block_member = location < 0;
        // Members of a uniform block have no location of their own and are set through the block's
        // buffer.
        if (is_block_member) continue;
        if (is_sampler(type)) glProgramUniform1i(id(), location, static_cast<GLint>(next_unit));
        slots_.push_back({name.data(), is_sampler(type) ? next_unit++ : static_cast<std::uint32_t>(location)});
    }
}

void Program::assign_block_slots() {
    for (GLuint block = 0; block < program_value(id(), GL_ACTIVE_UNIFORM_BLOCKS); ++block) {
        NameText name{};
        glGetActiveUniformBlockName(id(), block, static_cast<GLsizei>(name.size()), nullptr, name.data());
        // The block's index doubles as its binding point. It may equal a texture unit or a
        // location, which GL counts separately.
        glUniformBlockBinding(id(), block, block);
        slots_.push_back({name.data(), block});
    }
}

}  // namespace kestrune::gpu
