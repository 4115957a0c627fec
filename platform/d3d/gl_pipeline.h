#pragma once

class QOpenGLFunctions_3_3_Core;

namespace d3d {

// The one shader program that reproduces texture stage 0, specular, lighting without lights and the
// alpha test; the attribute locations and uniforms it is fed through.
struct GlPipeline {
    enum Attribute : unsigned { position = 0, diffuse = 1, specular = 2, texCoord = 3 };

    unsigned program = 0;
    int worldViewProjection = -1;
    int lighting = -1;
    int useTexture = -1;
    int opaqueTexture = -1;
    int specularEnable = -1;
    int alphaTest = -1;
    int alphaFunc = -1;
    int alphaRef = -1;
    int sampler = -1;

    // Builds the program in the current context; false when it does not compile or link.
    bool build(QOpenGLFunctions_3_3_Core& gl);
    void destroy(QOpenGLFunctions_3_3_Core& gl);
};

} // namespace d3d
