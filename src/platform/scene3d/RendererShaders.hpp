#pragma once

namespace torvane::scene3d {

// The GLSL of the renderer's programs: surfaces (with every material method), shadow-map depth
// and the sky box. Joint and light limits are the renderer's constants, written in here.
struct RendererShaders {
    static const char* const surfaceVertex;
    static const char* const surfaceFragment;
    static const char* const depthVertex;
    static const char* const depthFragment;
    static const char* const skyVertex;
    static const char* const skyFragment;
};

}  // namespace torvane::scene3d
