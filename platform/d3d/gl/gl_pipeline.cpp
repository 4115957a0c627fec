/*
 * Builds one shader program per combination of feature flags from a shared pair of shader bodies.
 * The flags become preprocessor defines placed ahead of each body, both stages are compiled and
 * linked, and the uniform locations are kept in the pipeline for whoever draws with it. Both build
 * and destroy need the OpenGL context current, and the program lives until destroy is called.
 */
#include "platform/d3d/gl/gl_pipeline.h"

#include "platform/d3d/gl/gl_functions.h"

#include <cstdio>
#include <string>
#include <utility>

namespace d3d {
namespace {

// Has no version line, because withDefines puts it in front. The depth line maps z of 0, 0.5 and 1
// at w = 1 to -1, 0 and 1. The pixel offset is multiplied by w so that the later division by w
// leaves the same shift at any distance; on a viewport 800 wide, half a pixel is 1/800.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 texCoord;
uniform mat4 worldViewProjection; // the row-vector product, read column-major: M * p is p x M
uniform vec2 pixelOffset;         // half a pixel right and down, in clip units
out vec4 vertexDiffuse;
out vec4 vertexSpecular;
out vec2 vertexTexCoord;
void main() {
    vec4 clip = worldViewProjection * vec4(position, 1.0);
    clip.z = 2.0 * clip.z - clip.w; // clip depth 0..w becomes OpenGL's -w..w
    // Pixel centres lie on whole screen coordinates there, half a pixel off OpenGL's.
    clip.xy += pixelOffset * clip.w;
    gl_Position = clip;
#ifdef LIT
    // Lit without lights and with the default material, only the vertex alpha is left.
    vertexDiffuse = vec4(0.0, 0.0, 0.0, diffuse.a);
    vertexSpecular = vec4(0.0);
#else
    vertexDiffuse = diffuse;
    vertexSpecular = specular;
#endif
    vertexTexCoord = texCoord;
}
)";

// The order counts: specular is added after texturing and leaves alpha alone, so the alpha test
// sees the texture's alpha, or the vertex's when untextured. Alpha is rounded to a byte before
// comparing, so 0.5 becomes 128 and the equality tests work on whole numbers. OPAQUE_TEXTURE has
// an effect only together with TEXTURED.
constexpr const char* kFragmentShader = R"(
in vec4 vertexDiffuse;
in vec4 vertexSpecular;
in vec2 vertexTexCoord;
uniform int alphaFunc; // D3DCMP_NEVER 1 ... D3DCMP_ALWAYS 8
uniform int alphaRef;  // 0..255
uniform sampler2D stage0;
out vec4 fragment;
void main() {
    vec4 colour = vertexDiffuse;
#ifdef TEXTURED
    // Stage 0 modulates colour and takes the texture's alpha.
    vec4 texel = texture(stage0, vertexTexCoord);
#ifdef OPAQUE_TEXTURE
    texel.a = 1.0;
#endif
    colour = vec4(texel.rgb * colour.rgb, texel.a);
#endif
#ifdef SPECULAR
    colour.rgb = min(colour.rgb + vertexSpecular.rgb, vec3(1.0));
#endif
#ifdef ALPHA_TEST
    int a = int(colour.a * 255.0 + 0.5);
    bool pass;
    switch (alphaFunc) {
    case 1: pass = false; break;
    case 2: pass = a < alphaRef; break;
    case 3: pass = a == alphaRef; break;
    case 4: pass = a <= alphaRef; break;
    case 5: pass = a > alphaRef; break;
    case 6: pass = a != alphaRef; break;
    case 7: pass = a >= alphaRef; break;
    default: pass = true; break;
    }
    if (!pass)
        discard;
#endif
    fragment = colour;
}
)";

std::string withDefines(unsigned features, const char* body) {
    // GLSL wants the version ahead of everything but comments and blank space, so the defines
    // follow it. Textured plus alpha-tested gives the version line, TEXTURED, ALPHA_TEST and then
    // the body.
    std::string source = "#version 330 core\n";
    const std::pair<unsigned, const char*> defines[] = {{GlPipeline::textured, "TEXTURED"},
                                                        {GlPipeline::opaqueTexture, "OPAQUE_TEXTURE"},
                                                        {GlPipeline::specularAdded, "SPECULAR"},
                                                        {GlPipeline::lit, "LIT"},
                                                        {GlPipeline::alphaTested, "ALPHA_TEST"}};
    for (const auto& [feature, name] : defines)
        if (features & feature)
            source += std::string("#define ") + name + "\n";
    return source + body;
}

unsigned compile(const GlFunctions& gl, unsigned kind, const char* source) {
    const unsigned shader = gl.glCreateShader(kind);
    // The null length array means the source is null-terminated. OpenGL copies the text, so the
    // caller's temporary string may end with the call.
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    int ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        gl.glDeleteShader(shader);
        // 0 is never a valid shader name, so it serves as the failure value.
        return 0;
    }
    return shader;
}

} // namespace

bool GlPipeline::build(const GlFunctions& gl, unsigned features) {
    const unsigned vertex = compile(gl, GL_VERTEX_SHADER, withDefines(features, kVertexShader).c_str());
    const unsigned fragment = compile(gl, GL_FRAGMENT_SHADER, withDefines(features, kFragmentShader).c_str());
    if (!vertex || !fragment) {
        // OpenGL ignores deleting shader 0, so the stage that did compile is released without
        // asking which one failed.
        gl.glDeleteShader(vertex);
        gl.glDeleteShader(fragment);
        return false;
    }
    // Overwrites the stored name, so a pipeline already built has to be destroyed before it is
    // built again.
    program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    gl.glLinkProgram(program);
    // An attached shader is merely marked here and goes away with the program, so nothing else has
    // to keep its name.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    int ok = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        destroy(gl);
        return false;
    }
    // A uniform that a variant does not use, such as alphaFunc without the alpha test, gets
    // location -1, and OpenGL silently ignores values set there.
    worldViewProjection = gl.glGetUniformLocation(program, "worldViewProjection");
    pixelOffset = gl.glGetUniformLocation(program, "pixelOffset");
    alphaFunc = gl.glGetUniformLocation(program, "alphaFunc");
    alphaRef = gl.glGetUniformLocation(program, "alphaRef");
    // glUniform1i acts on the program in use, so it must be bound first. It stays bound on return,
    // which matters to a caller that remembers the current program.
    gl.glUseProgram(program);
    gl.glUniform1i(gl.glGetUniformLocation(program, "stage0"), 0);
    return true;
}

void GlPipeline::destroy(const GlFunctions& gl) {
    if (program)
        gl.glDeleteProgram(program);
    // Cleared so that a second destroy does nothing and a failed link leaves no dead name behind.
    program = 0;
}

} // namespace d3d
