#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <glm/vec3.hpp>

#include "platform/gfx/Device.hpp"
#include "platform/gfx/Program.hpp"
#include "platform/gfx/VertexArray.hpp"
#include "platform/scene3d/Camera.hpp"
#include "platform/scene3d/Mesh.hpp"

namespace torvane::scene3d {

class CubeTexture;
class SharedGeometry;
class ShadowMapMethod;
class SkyBox;
class Texture;

// Draws a scene tree through a camera on the GPU device into whatever surface is bound. It makes
// no clear and no present: the frame around it does both. Lives while the device's context does;
// GPU copies of geometry and pictures are made on first draw and go with their CPU data. One
// renderer at a time: a new one means the old context is gone, so copies made by an earlier
// renderer are abandoned (their GL names belong to a dead context) and made again.
//
// A frame: the shadow maps its surfaces ask for (one per light and near distance, from every
// visible mesh that casts shadows), then the first visible sky box as the background, the opaque
// surfaces, and the blended ones farthest first.
class Renderer {
public:
    explicit Renderer(gfx::Device& device);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    gfx::Device& device() const { return device_; }
    // The viewport is in surface pixels, origin bottom left (GL's own).
    void render(Node& scene, const Camera& camera, const gfx::Rect& viewport);

    // Empty unless a shading program failed to build (the surfaces that need it are not drawn;
    // when even the plainest does not build, nothing is).
    const std::string& error() const { return error_; }

    // Shadow maps held after the last frame: only those the frame used are kept.
    std::size_t shadowMapCount() const { return shadowMaps_.size(); }
    static constexpr int kShadowMapSize = 1024;

    // Runs of like opaque surfaces drawn as one instanced draw (on unless a test compares).
    void setInstancing(bool on) { instancing_ = on; }
    // Surface draws the last frame made (shadow maps and the sky not counted).
    std::size_t drawCalls() const { return drawCalls_; }
    // GPU geometries held for this renderer's sub-geometries, each shared by equal ones.
    std::size_t sharedGeometryCount() const;

private:
    struct Uniforms;
    struct Shading;
    struct DrawItem;
    struct ShadowMap;
    struct DepthForm;

    bool ensurePrograms();
    // The surface program of a set of features, built on first need; null when it does not build.
    Shading* shading(std::uint32_t features);
    void use(Shading& shading);
    DepthForm* depthForm(bool skinned);
    // `instances` like surfaces from `items` on, in one draw.
    void draw(const DrawItem* items, std::size_t instances);
    bool sameSurface(const DrawItem& a, const DrawItem& b);
    static glm::vec4 uvTransformOf(const DrawItem& item);
    static glm::mat3 normalMatrixOf(const glm::mat4& model);
    SharedGeometry& geometryOf(SubGeometry& g);
    void bindArray(gfx::VertexArray& array);
    void drawSky(const SkyBox& sky, const Camera& camera);
    void renderShadowMaps(const Camera& camera);
    void drawDepth(const DrawItem& item, const glm::mat4& lightViewProjection);
    const ShadowMap* shadowMapFor(const ShadowMapMethod& method) const;
    // A near method's reach in scene units: its coverage of this frame's camera depth.
    float nearReach(const ShadowMapMethod& method) const;
    void bindTexture(Texture& texture, int unit, const class Material& m);
    bool bindCube(CubeTexture& cube, int unit);
    GLuint sampler(const class Material& m);
    GLuint sampler(bool smooth, bool repeat, bool mipmap);
    // Smooth, repeating and mipmapped whatever the material says: terrain layers, ripples.
    void bindRepeating(Texture& texture, int unit);
    template <class Slot>
    Slot& slotOf(std::unique_ptr<GpuSlot>& slot);

    gfx::Device& device_;
    std::uint64_t context_;
    // Surface programs by their features; a null entry is a form that did not build.
    std::unordered_map<std::uint32_t, std::unique_ptr<Shading>> shadings_;
    Shading* current_ = nullptr;  // the surface program in use while a render runs
    std::uint64_t frame_ = 0;
    glm::mat4 frameViewProjection_{1.0f};
    glm::vec3 frameCameraPosition_{0.0f};
    float frameFar_ = 0.0f;
    std::array<std::unique_ptr<DepthForm>, 2> depthForms_;  // plain, skinned
    std::array<bool, 2> depthFailed_{};
    std::unique_ptr<gfx::Program> skyProgram_;
    GLint skyRotationProjection_ = -1;
    bool skyFailed_ = false;
    // The frame's draw lists, kept so their room is reused from frame to frame.
    std::vector<DrawItem> opaque_, blended_;
    std::array<GLuint, 8> samplers_{};
    std::vector<std::unique_ptr<ShadowMap>> shadowMaps_;
    GLuint skyBuffer_ = 0;
    GLuint skyArray_ = 0;
    std::string error_;
    bool tried_ = false;

    struct GeometryKey {
        std::uint64_t low = 0, high = 0;
        bool operator==(const GeometryKey&) const = default;
    };
    struct GeometryKeyHash {
        std::size_t operator()(const GeometryKey& k) const { return static_cast<std::size_t>(k.low); }
    };
    // Geometries on the GPU by a digest of their content; expired entries are swept now and then.
    static GeometryKey keyOf(const SubGeometry& g);
    std::unordered_map<GeometryKey, std::weak_ptr<SharedGeometry>, GeometryKeyHash> geometries_;
    std::size_t pruneAt_ = 64;
    gfx::VertexArray* boundArray_ = nullptr;
    bool arrayPending_ = false;
    bool instancing_ = true;
    std::size_t drawCalls_ = 0;
    std::vector<float> instanceData_;
    GLuint instanceBuffer_ = 0;
};

}  // namespace torvane::scene3d
