#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/gfx/Device.hpp"
#include "platform/gfx/Program.hpp"
#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/Mesh.hpp"

namespace torvane::scene3d {

// Draws a scene tree through a camera on the GPU device into whatever surface is bound. It makes
// no clear and no present: the frame around it does both. Lives while the device's context does;
// GPU copies of geometry and pictures are made on first draw and go with their CPU data. One
// renderer at a time: a new one means the old context is gone, so copies made by an earlier
// renderer are abandoned (their GL names belong to a dead context) and made again.
class Renderer {
public:
    explicit Renderer(gfx::Device& device);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    gfx::Device& device() const { return device_; }
    // The viewport is in surface pixels, origin bottom left (GL's own).
    void render(Node& scene, const Camera& camera, const gfx::Rect& viewport);

    // Empty unless the shading program failed to build (the renderer then draws nothing).
    const std::string& error() const { return error_; }

private:
    struct Uniforms;
    struct Shading;
    struct DrawItem;

    bool ensurePrograms();
    // The build for a surface, made on first need; null when it does not build.
    Shading* shading(bool lit, bool cutout, bool textured, bool tinted);
    void use(Shading& shading);
    void draw(const DrawItem& item);
    GLuint sampler(const Material& m);
    template <class Slot>
    Slot& slotOf(std::unique_ptr<GpuSlot>& slot);

    gfx::Device& device_;
    std::uint64_t context_;
    std::array<std::unique_ptr<Shading>, 16> shadings_;  // by form: 1 lit, 2 cutout, 4 textured, 8 tinted
    std::array<bool, 16> failed_{};
    Shading* current_ = nullptr;  // the build in use while a render runs
    std::uint64_t frame_ = 0;
    glm::mat4 frameViewProjection_{1.0f};
    glm::vec3 frameCameraPosition_{0.0f};
    // The frame's draw lists, kept so their room is reused from frame to frame.
    std::vector<DrawItem> opaque_, blended_;
    std::array<GLuint, 8> samplers_{};
    std::string error_;
    bool tried_ = false;
};

}  // namespace torvane::scene3d
