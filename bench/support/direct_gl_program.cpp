/*
 * Renders batches of textured triangles into an offscreen framebuffer with plain OpenGL 3.3 calls.
 * The constructor makes the context current, builds the framebuffer and the shader program,
 * uploads one vertex buffer and the textures, and leaves the framebuffer, program and vertex array
 * bound. frame() leans on that state and sets just the transform and the texture for each draw.
 * Textures keep the order they were passed in, so a draw refers to one by its index. Call frame()
 * only when ok() is true, since gl_ may be null otherwise.
 */
#include "bench/support/direct_gl_program.h"

#include "platform/d3d/gl/gl_surface_format.h"

#include <QOpenGLVersionFunctionsFactory>

namespace {

// Clip depth 0..w as the device's is, moved into OpenGL's -w..w.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 3) in vec2 texCoord;
uniform mat4 transform;
out vec4 vertexColour;
out vec2 vertexTexCoord;
void main() {
    gl_Position = transform * vec4(position, 1.0);
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    vertexColour = colour;
    vertexTexCoord = texCoord;
}
)";
// The vertex colour tints the texel, while alpha comes from the texel alone, so a vertex's alpha
// has no effect on the picture.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vertexColour;
in vec2 vertexTexCoord;
uniform sampler2D picture;
out vec4 fragment;
void main() {
    vec4 texel = texture(picture, vertexTexCoord);
    fragment = vec4(texel.rgb * vertexColour.rgb, texel.a);
}
)";

// With a buffer bound to GL_ARRAY_BUFFER, glVertexAttribPointer takes its pointer argument as a
// byte offset into that buffer, so the number is passed in pointer form.
const void* byteOffset(std::uintptr_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

} // namespace

// Both early returns leave ok_ false and gl_ null, which is how the destructor knows that there
// are no OpenGL objects to delete.
DirectGlProgram::DirectGlProgram(int width, int height, std::span<const DirectVertex> vertices,
                                 std::span<const DirectTexture> textures) {
    surface_.setFormat(d3d::glSurfaceFormat());
    surface_.create();
    context_.setFormat(d3d::glSurfaceFormat());
    if (!context_.create() || !context_.makeCurrent(&surface_))
        return;
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&context_);
    if (!gl_)
        return;
    gl_->glGenFramebuffers(1, &framebuffer_);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Renderbuffer 0 holds the colour and 1 the depth; both have the viewport's size.
    gl_->glGenRenderbuffers(2, renderbuffers_);
    gl_->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    gl_->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    gl_->glViewport(0, 0, width, height);
    buildProgram();

    gl_->glGenVertexArrays(1, &vertexArray_);
    // The vertex array records the attribute set-up below, so it must be bound first; a core
    // profile also refuses to draw without one.
    gl_->glBindVertexArray(vertexArray_);
    gl_->glGenBuffers(1, &buffer_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<long>(vertices.size_bytes()), vertices.data(), GL_STATIC_DRAW);
    gl_->glEnableVertexAttribArray(0);
    gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DirectVertex), nullptr);
    gl_->glEnableVertexAttribArray(1);
    // GL_BGRA matches the colour's byte order, so the vertices need no rewriting. Normalising maps
    // 0..255 to 0..1: 0xFF804020 arrives as red 0.502, green 0.251, blue 0.125, alpha 1. Offset 12
    // skips the three position floats.
    gl_->glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DirectVertex), byteOffset(12));
    gl_->glEnableVertexAttribArray(3);
    gl_->glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(DirectVertex), byteOffset(16));
    for (const DirectTexture& texture : textures)
        uploadTexture(texture);
    gl_->glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a later draw shows over an earlier one at the same depth.
    gl_->glDepthFunc(GL_LEQUAL);
    ok_ = gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void DirectGlProgram::buildProgram() {
    program_ = gl_->glCreateProgram();
    for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, kVertexShader}, {GL_FRAGMENT_SHADER, kFragmentShader}}) {
        const unsigned shader = gl_->glCreateShader(kind);
        gl_->glShaderSource(shader, 1, &source, nullptr);
        gl_->glCompileShader(shader);
        gl_->glAttachShader(program_, shader);
        // An attached shader is only marked for deletion here and goes away with the program, so
        // the destructor has no shaders to handle.
        gl_->glDeleteShader(shader);
    }
    gl_->glLinkProgram(program_);
    gl_->glUseProgram(program_);
    // Uniform locations exist only after linking, hence the lookup comes last.
    transform_ = gl_->glGetUniformLocation(program_, "transform");
}

void DirectGlProgram::uploadTexture(const DirectTexture& texture) {
    unsigned name = 0;
    if (texture.levels.empty()) { // untextured batches draw with texture 0
        // The 0 holds the place, so that later textures still sit at their own index in textures_.
        textures_.push_back(name);
        return;
    }
    gl_->glGenTextures(1, &name);
    gl_->glBindTexture(GL_TEXTURE_2D, name);
    // Tells OpenGL that rows have no padding; under the default alignment of 4, a row of 5
    // three-byte pixels would be read as 16 bytes instead of 15.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const d3d::gl::TextureUpload& upload = texture.upload;
    for (std::size_t level = 0; level < texture.levels.size(); ++level) {
        const auto [width, height] = texture.levelSizes[level];
        const std::vector<std::uint8_t>& bytes = texture.levels[level];
        if (upload.compressed)
            gl_->glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<int>(level), upload.internalFormat, width,
                                        height, 0, static_cast<int>(bytes.size()), bytes.data());
        else
            gl_->glTexImage2D(GL_TEXTURE_2D, static_cast<int>(level), static_cast<int>(upload.internalFormat),
                              width, height, 0, upload.format, upload.type, bytes.data());
    }
    // Levels count from 0, so a chain of 5 ends at level 4.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<int>(texture.levels.size()) - 1);
    // GL_LINEAR replaces the default mipmapped minification and samples level 0; the smaller
    // levels are uploaded but not sampled.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    textures_.push_back(name);
}

// Deleting needs this object's own context current. glDeleteTextures ignores the name 0 that
// untextured entries carry.
DirectGlProgram::~DirectGlProgram() {
    if (!gl_ || !context_.makeCurrent(&surface_))
        return;
    gl_->glDeleteTextures(static_cast<int>(textures_.size()), textures_.data());
    gl_->glDeleteBuffers(1, &buffer_);
    gl_->glDeleteVertexArrays(1, &vertexArray_);
    gl_->glDeleteProgram(program_);
    gl_->glDeleteRenderbuffers(2, renderbuffers_);
    gl_->glDeleteFramebuffers(1, &framebuffer_);
}

void DirectGlProgram::frame(std::span<const DirectDraw> draws) {
    context_.makeCurrent(&surface_);
    gl_->glClearColor(0, 0.667f, 1, 0);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const DirectDraw& draw : draws) {
        // Row vectors times the matrix are the matrix's columns read by OpenGL: no transposing.
        gl_->glUniformMatrix4fv(transform_, 1, GL_FALSE, draw.transform);
        // An index outside the list leaves the previous binding in place.
        if (draw.texture < textures_.size())
            gl_->glBindTexture(GL_TEXTURE_2D, textures_[draw.texture]);
        gl_->glDrawArrays(GL_TRIANGLES, static_cast<int>(draw.firstVertex), static_cast<int>(draw.vertexCount));
    }
    // Blocks until the GPU is done, so time measured around frame() includes the rendering itself.
    gl_->glFinish();
}
