#pragma once


namespace d3d {

struct GlFunctions;

// A shader program that reproduces texture stage 0, specular, lighting without lights and the alpha
// test for one combination of those states: each is compiled in or left out, so that no fragment
// pays for a branch (and a program without the alpha test keeps the early depth test).
struct GlPipeline {
    enum Attribute : unsigned { position = 0, diffuse = 1, specular = 2, texCoord = 3 };
    enum Feature : unsigned {
        textured = 1,
        opaqueTexture = 2, // the texture's alpha reads as 1
        specularAdded = 4,
        lit = 8,
        alphaTested = 16,
    };
    static constexpr unsigned kVariants = 32;

    unsigned program = 0;
    int worldViewProjection = -1;
    int pixelOffset = -1;
    int alphaFunc = -1;
    int alphaRef = -1;

    // Builds the program in the current context; false when it does not compile or link.
    bool build(const GlFunctions& gl, unsigned features);
    void destroy(const GlFunctions& gl);
};

} // namespace d3d
