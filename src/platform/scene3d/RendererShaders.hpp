#pragma once

#include <cstdint>
#include <string>

namespace torvane::scene3d {

// The GLSL of the renderer's programs: surfaces (with every material method), shadow-map depth
// and the sky box. Joint and light limits are the renderer's constants, written in here.
//
// The surface program is built in forms: each names the features a surface needs, and a form
// holds the code of those alone. On a software rasteriser code behind a uniform test runs for
// every pixel whatever the uniform says, a shader that can discard loses the early depth test
// (hidden pixels are shaded too), and every varying is interpolated per pixel, so a surface pays
// only for what it shows.
struct RendererShaders {
    enum Feature : std::uint32_t {
        Lit = 1u << 0,       // lights of the material's picker
        Textured = 1u << 1,  // the material's picture
        Tinted = 1u << 2,    // the picture under a colour other than opaque white
        Cutout = 1u << 3,    // an alpha threshold: pixels below it are discarded
        Skinned = 1u << 4,   // joints move the vertices on the GPU
        Fog = 1u << 5,
        EnvMap = 1u << 6,        // a reflected cube texture
        LightMap = 1u << 7,      // a baked picture, multiplied in
        LightMapAdd = 1u << 8,   // ... or added
        LightMapUv2 = 1u << 9,   // ... read through the second UV set
        NormalMap = 1u << 10,    // lit forms only
        SpecularMap = 1u << 11,  // lit forms only
        Shadow = 1u << 12,       // lit forms only; the filter is in the two bits above
        Splat = 1u << 15,        // terrain layers over the picture, each at its own tiles
        Water = 1u << 16,        // lit forms only: two scrolling normal layers and a fresnel highlight
    };
    static constexpr int kShadowFilterShift = 13;
    // A run of like surfaces in one draw: each one's model and normal matrices per instance.
    static constexpr std::uint32_t Instanced = 1u << 17;
    static constexpr int kInstanceModelLocation = 6;    // a mat4: locations 6 to 9
    static constexpr int kInstanceNormalLocation = 10;  // a mat3: locations 10 to 12

    // "#version" and the #define lines of a form, to stand before either surface source.
    static std::string surfaceHead(std::uint32_t features);
    static const char* const surfaceVertex;
    static const char* const surfaceFragment;
    // The depth program takes the Skinned feature alone.
    static std::string depthHead(bool skinned);
    static const char* const depthVertex;
    static const char* const depthFragment;
    static const char* const skyVertex;
    static const char* const skyFragment;
};

}  // namespace torvane::scene3d
