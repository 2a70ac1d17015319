#include "platform/scene3d/Renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <spdlog/spdlog.h>

#include "platform/gfx/Buffer.hpp"
#include "platform/gfx/GfxError.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/gfx/VertexArray.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/scene3d/CubeTexture.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/EnvMapMethod.hpp"
#include "platform/scene3d/FogMethod.hpp"
#include "platform/scene3d/LightMapMethod.hpp"
#include "platform/scene3d/PointLight.hpp"
#include "platform/scene3d/RendererShaders.hpp"
#include "platform/scene3d/ShadowMapMethod.hpp"
#include "platform/scene3d/SkyBox.hpp"
#include "platform/scene3d/SpriteGeometry.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

namespace torvane::scene3d {

namespace {

constexpr int kMaxDirectional = 4;
constexpr int kMaxPoint = 4;

// Texture units: the material's own pictures share its sampler; the cube and the shadow map
// carry their own filtering.
constexpr int kUnitTexture = 0;
constexpr int kUnitNormalMap = 1;
constexpr int kUnitSpecularMap = 2;
constexpr int kUnitLightMap = 3;
constexpr int kUnitEnvMap = 4;
constexpr int kUnitShadowMap = 5;

glm::vec3 rgb(std::uint32_t c)
{
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f};
}

// Missing or short attribute data reads as zeros rather than past the end.
void fill(gfx::Buffer& buffer, const std::vector<float>& data, std::size_t wanted)
{
    if (data.size() == wanted) {
        buffer.setData(data);
    } else {
        buffer.setData(std::vector<float>(wanted, 0.0f));
    }
}

// GPU copy of a sub-geometry. The buffers are declared first so the array that refers to them
// goes before them.
class GeometrySlot : public GpuSlot {
public:
    GeometrySlot()
    {
        array.addAttribute({0, &positions, 3});
        array.addAttribute({1, &normals, 3});
        array.addAttribute({2, &uvs, 2});
        array.addAttribute({3, &secondUvs, 2});
        array.setIndices(&indices);
    }

    void upload(const SubGeometry& g)
    {
        const std::size_t n = g.vertexCount();
        fill(positions, g.positions(), n * 3);
        fill(normals, g.normals(), n * 3);
        fill(uvs, g.uvs(), n * 2);
        // Without a second set a light map meant for it reads the first.
        fill(secondUvs, g.secondUvs().size() == n * 2 ? g.secondUvs() : g.uvs(), n * 2);
        indices.setData(g.indices());
        count = static_cast<int>(g.indices().size());
        version = g.version();
    }

    gfx::Buffer positions{gfx::BufferKind::Vertex};
    gfx::Buffer normals{gfx::BufferKind::Vertex};
    gfx::Buffer uvs{gfx::BufferKind::Vertex};
    gfx::Buffer secondUvs{gfx::BufferKind::Vertex};
    gfx::Buffer indices{gfx::BufferKind::Index};
    gfx::VertexArray array;
    int count = 0;
    std::uint64_t version = 0;
};

// GPU copy of a skinned sub-geometry: its bind pose, joints and weights, with the UVs and
// triangles of the live geometry.
class SkinSlot : public GpuSlot {
public:
    SkinSlot()
    {
        array.addAttribute({0, &positions, 3});
        array.addAttribute({1, &normals, 3});
        array.addAttribute({2, &uvs, 2});
        array.addAttribute({3, &secondUvs, 2});
        array.addAttribute({4, &joints, 4});
        array.addAttribute({5, &weights, 4});
        array.setIndices(&indices);
    }

    void upload(const SubGeometry& g, const SkinnedMesh::Skin& skin, std::size_t jointCount)
    {
        const std::size_t n = g.vertexCount();
        fill(positions, skin.bindPositions, n * 3);
        fill(normals, skin.bindNormals.size() == n * 3 ? skin.bindNormals : g.normals(), n * 3);
        fill(uvs, g.uvs(), n * 2);
        fill(secondUvs, g.secondUvs().size() == n * 2 ? g.secondUvs() : g.uvs(), n * 2);
        constexpr auto k = static_cast<std::size_t>(SkinnedMesh::kInfluences);
        std::vector<float> j(n * k, 0.0f), w(n * k, 0.0f);
        if (skin.joints.size() >= n * k && skin.weights.size() >= n * k) {
            for (std::size_t i = 0; i < n * k; ++i) {
                // A joint the skeleton lacks weighs nothing, as on the CPU.
                if (skin.joints[i] >= jointCount || !(skin.weights[i] > 0)) continue;
                j[i] = static_cast<float>(skin.joints[i]);
                w[i] = skin.weights[i];
            }
        }
        joints.setData(j);
        weights.setData(w);
        indices.setData(g.indices());
        count = static_cast<int>(g.indices().size());
        version = g.version();
        skinData = &skin;
        joints_ = jointCount;
    }

    bool current(const SubGeometry& g, const SkinnedMesh::Skin& skin, std::size_t jointCount) const
    {
        return version == g.version() && skinData == &skin && joints_ == jointCount;
    }

    gfx::Buffer positions{gfx::BufferKind::Vertex};
    gfx::Buffer normals{gfx::BufferKind::Vertex};
    gfx::Buffer uvs{gfx::BufferKind::Vertex};
    gfx::Buffer secondUvs{gfx::BufferKind::Vertex};
    gfx::Buffer joints{gfx::BufferKind::Vertex};
    gfx::Buffer weights{gfx::BufferKind::Vertex};
    gfx::Buffer indices{gfx::BufferKind::Index};
    gfx::VertexArray array;
    int count = 0;
    std::uint64_t version = 0;

private:
    const SkinnedMesh::Skin* skinData = nullptr;
    std::size_t joints_ = 0;
};

// GPU copy of a picture. Filtering and wrapping come from the material's sampler, since
// materials share pictures; the texture only carries mipmaps once any material has asked.
class TextureSlot : public GpuSlot {
public:
    void upload(const Texture& t, bool mipmaps)
    {
        raster::Picture picture(t.width(), t.height());
        std::copy(t.pixels().begin(), t.pixels().end(), picture.bytes().begin());
        gfx::TextureOptions options;
        options.mipmaps = mipmaps ? gfx::Mipmaps::Yes : gfx::Mipmaps::No;
        if (!texture) {
            texture = std::make_unique<gfx::Texture>(std::move(picture), options);
        } else {
            texture->setPicture(std::move(picture));
            texture->setOptions(options);
        }
        hasMipmaps = mipmaps;
        version = t.version();
    }

    std::unique_ptr<gfx::Texture> texture;
    std::uint64_t version = 0;
    bool hasMipmaps = false;
};

// GPU copy of a cube texture, uploaded once: cube textures are made whole and never change.
class CubeSlot : public GpuSlot {
public:
    ~CubeSlot() override
    {
        if (id) glDeleteTextures(1, &id);
    }

    void upload(const CubeTexture& cube)
    {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_CUBE_MAP, id);
        for (int i = 0; i < CubeTexture::kFaces; ++i) {
            const auto& face = cube.face(i);
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), 0, GL_RGBA8, face->width(),
                         face->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, face->pixels().data());
        }
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }

    GLuint id = 0;
};

}  // namespace

struct Renderer::Uniforms {
    GLint model, viewProjection, normalMatrix, uvTransform, color, useTexture, texture, alphaThreshold, lit,
        ambient, specular, gloss, cameraPosition, directionalCount, directionalDirection, directionalDiffuse,
        directionalSpecular, pointCount, pointPosition, pointDiffuse, pointSpecular, pointRange;
    GLint skinned, joints, shadowMatrix, useNormalMap, normalMap, useSpecularMap, specularMap, lightMapMode,
        lightMapSecondUv, lightMap, envAlpha, envMap, shadowFilter, shadowLight, shadowMap, shadowTexel, shadowAlpha,
        shadowEpsilon, shadowFade, fog, fogColor, fogRange;
    GLint depthModel, depthViewProjection, depthSkinned, depthJoints;
    GLint skyRotationProjection, sky;
};

struct Renderer::DrawItem {
    glm::mat4 model;
    SubMesh* sub;
    std::shared_ptr<Material> material;
    float depth;  // along the camera's forward axis, for sorting blended surfaces
    SkinnedMesh* skinned;  // set when the GPU skins this draw
    std::size_t subIndex;
    bool castsShadows;
};

// One light's depth as seen from it, over the casters it must cover.
struct Renderer::ShadowMap {
    ~ShadowMap()
    {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (texture) glDeleteTextures(1, &texture);
    }

    std::weak_ptr<Light> light;
    const Light* lightKey = nullptr;  // identity only, never followed
    float nearDistance = 0;
    GLuint framebuffer = 0;
    GLuint texture = 0;
    glm::mat4 matrix{1.0f};  // scene to the map's clip space
    bool covers = false;     // false when no caster lay in its reach
    bool used = false;
};

namespace {
std::uint64_t lastContext = 0;
}

Renderer::Renderer(gfx::Device& device) : device_(device), context_(++lastContext) {}

template <class Slot>
Slot& Renderer::slotOf(std::unique_ptr<GpuSlot>& slot)
{
    if (slot && slot->context != context_) {
        // Deleting its names now could free objects of the live context that share the numbers.
        [[maybe_unused]] GpuSlot* abandoned = slot.release();
    }
    if (!slot) {
        slot = std::make_unique<Slot>();
        slot->context = context_;
    }
    return static_cast<Slot&>(*slot);
}

Renderer::~Renderer()
{
    for (GLuint s : samplers_)
        if (s) glDeleteSamplers(1, &s);
    shadowMaps_.clear();
    if (skyArray_) glDeleteVertexArrays(1, &skyArray_);
    if (skyBuffer_) glDeleteBuffers(1, &skyBuffer_);
}

bool Renderer::ensurePrograms()
{
    if (program_) return true;
    if (tried_) return false;
    tried_ = true;
    try {
        program_ = std::make_unique<gfx::Program>(RendererShaders::surfaceVertex, RendererShaders::surfaceFragment);
        depthProgram_ = std::make_unique<gfx::Program>(RendererShaders::depthVertex, RendererShaders::depthFragment);
        skyProgram_ = std::make_unique<gfx::Program>(RendererShaders::skyVertex, RendererShaders::skyFragment);
    } catch (const gfx::GfxError& e) {
        program_.reset();
        depthProgram_.reset();
        skyProgram_.reset();
        error_ = e.what();
        spdlog::error("scene3d: shading program did not build: {}", error_);
        return false;
    }
    const auto at = [&](const char* name) { return program_->uniformLocation(name); };
    const auto depthAt = [&](const char* name) { return depthProgram_->uniformLocation(name); };
    const auto skyAt = [&](const char* name) { return skyProgram_->uniformLocation(name); };
    uniforms_ = std::make_unique<Uniforms>(Uniforms{
        at("u_model"), at("u_viewProjection"), at("u_normalMatrix"), at("u_uvTransform"), at("u_color"),
        at("u_useTexture"), at("u_texture"), at("u_alphaThreshold"), at("u_lit"), at("u_ambient"), at("u_specular"),
        at("u_gloss"), at("u_cameraPosition"), at("u_directionalCount"), at("u_directionalDirection[0]"),
        at("u_directionalDiffuse[0]"), at("u_directionalSpecular[0]"), at("u_pointCount"), at("u_pointPosition[0]"),
        at("u_pointDiffuse[0]"), at("u_pointSpecular[0]"), at("u_pointRange[0]"),
        at("u_skinned"), at("u_joints[0]"), at("u_shadowMatrix"), at("u_useNormalMap"), at("u_normalMap"),
        at("u_useSpecularMap"), at("u_specularMap"), at("u_lightMapMode"), at("u_lightMapSecondUv"), at("u_lightMap"),
        at("u_envAlpha"), at("u_envMap"), at("u_shadowFilter"), at("u_shadowLight"), at("u_shadowMap"),
        at("u_shadowTexel"), at("u_shadowAlpha"), at("u_shadowEpsilon"), at("u_shadowFade"), at("u_fog"),
        at("u_fogColor"), at("u_fogRange"),
        depthAt("u_model"), depthAt("u_viewProjection"), depthAt("u_skinned"), depthAt("u_joints[0]"),
        skyAt("u_rotationProjection"), skyAt("u_sky")});
    return true;
}

GLuint Renderer::sampler(const Material& m)
{
    const std::size_t key = (m.smooth() ? 1u : 0u) | (m.repeat() ? 2u : 0u) | (m.mipmap() ? 4u : 0u);
    GLuint& s = samplers_[key];
    if (!s) {
        glGenSamplers(1, &s);
        const GLint mag = m.smooth() ? GL_LINEAR : GL_NEAREST;
        const GLint min = m.mipmap() ? (m.smooth() ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
        const GLint wrap = m.repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
    }
    return s;
}

void Renderer::bindTexture(Texture& texture, int unit, const Material& m)
{
    auto& t = slotOf<TextureSlot>(texture.gpuSlot());
    if (t.version != texture.version() || (m.mipmap() && !t.hasMipmaps)) t.upload(texture, m.mipmap() || t.hasMipmaps);
    t.texture->bind(unit);
    glBindSampler(static_cast<GLuint>(unit), sampler(m));
}

bool Renderer::bindCube(CubeTexture& cube, int unit)
{
    if (cube.disposed()) return false;
    auto& slot = slotOf<CubeSlot>(cube.gpuSlot());
    if (!slot.id) slot.upload(cube);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_CUBE_MAP, slot.id);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

void Renderer::render(Node& scene, const Camera& camera, const gfx::Rect& viewport)
{
    if (viewport.width <= 0 || viewport.height <= 0 || !ensurePrograms()) return;

    const glm::mat4 cameraTransform = camera.scenePose();
    const glm::vec3 cameraPosition(cameraTransform[3]);
    const glm::vec3 cameraForward(cameraTransform[2]);
    const glm::mat4 viewProjection = camera.viewProjection();

    std::vector<DrawItem> opaque, blended;
    const SkyBox* sky = nullptr;
    const auto collect = [&](auto& self, Node& node, const glm::mat4& parent) -> void {
        if (!node.visible()) return;
        auto* mesh = dynamic_cast<Mesh*>(&node);
        const glm::mat4 model = mesh && mesh->facesCamera() ? faceCamera(parent * node.transform(), cameraTransform)
                                                            : parent * node.transform();
        if (auto* box = dynamic_cast<SkyBox*>(&node); box && !sky && box->cubeTexture() && !box->cubeTexture()->disposed()) {
            sky = box;
        }
        if (mesh) {
            auto* skinned = dynamic_cast<SkinnedMesh*>(mesh);
            if (skinned && (!skinned->skinnedOnGpu() || skinned->jointMatrices().size() > SkinnedMesh::kMaxGpuJoints)) {
                skinned = nullptr;
            }
            std::size_t index = 0;
            for (auto& sub : mesh->subMeshes()) {
                const std::size_t subIndex = index++;
                if (sub.subGeometry()->triangleCount() == 0) continue;
                std::shared_ptr<Material> material = mesh->materialOf(sub);
                if (!material) material = DefaultMaterial::material();
                const glm::vec3 centre(model * glm::vec4(sub.subGeometry()->bounds().center(), 1.0f));
                SkinnedMesh* gpuSkin = skinned && subIndex < skinned->skins().size() && skinned->skins()[subIndex]
                                           ? skinned
                                           : nullptr;
                DrawItem item{model,   &sub,     material, glm::dot(centre - cameraPosition, cameraForward),
                              gpuSkin, subIndex, mesh->castsShadows()};
                (material->requiresBlending() ? blended : opaque).push_back(std::move(item));
            }
        }
        for (const auto& child : node.children()) self(self, *child, model);
    };
    collect(collect, scene, glm::mat4(1.0f));
    std::stable_sort(blended.begin(), blended.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

    std::vector<DrawItem> all;
    all.reserve(opaque.size() + blended.size());
    all.insert(all.end(), opaque.begin(), opaque.end());
    all.insert(all.end(), blended.begin(), blended.end());
    renderShadowMaps(all, camera);

    device_.setViewport(viewport);
    glFrontFace(GL_CW);  // faces wind clockwise as seen from the front
    if (sky) drawSky(*sky, camera);

    program_->use();
    device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::Yes);
    glUniform1i(uniforms_->texture, kUnitTexture);
    glUniform1i(uniforms_->normalMap, kUnitNormalMap);
    glUniform1i(uniforms_->specularMap, kUnitSpecularMap);
    glUniform1i(uniforms_->lightMap, kUnitLightMap);
    glUniform1i(uniforms_->envMap, kUnitEnvMap);
    glUniform1i(uniforms_->shadowMap, kUnitShadowMap);
    glUniformMatrix4fv(uniforms_->viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(uniforms_->cameraPosition, 1, glm::value_ptr(cameraPosition));

    device_.setBlend(gfx::Blend::Off);
    for (const auto& item : opaque) draw(item, camera);
    // Blended surfaces test depth against the opaque ones but do not hide each other.
    device_.setBlend(gfx::Blend::Alpha);
    device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::No);
    for (const auto& item : blended) draw(item, camera);

    // Leave the state the 2D layers expect.
    device_.setDepth(gfx::DepthTest::Off, gfx::DepthWrite::Yes);
    device_.setBlend(gfx::Blend::Off);
    device_.setCull(gfx::Cull::None);
    glFrontFace(GL_CCW);
    gfx::VertexArray::unbind();
    for (int unit = kUnitShadowMap; unit >= 0; --unit) {
        glBindSampler(static_cast<GLuint>(unit), 0);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glUseProgram(0);
    device_.resetViewport();
}

// ---------------------------------------------------------------- sky box

void Renderer::drawSky(const SkyBox& sky, const Camera& camera)
{
    if (!bindCube(*sky.cubeTexture(), 0)) return;
    if (!skyArray_) {
        // Two triangles per face of a cube around the eye; the box is seen from inside, so no culling.
        static const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
        static const int faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 2, 6, 0, 6, 4,
                                      1, 5, 7, 1, 7, 3, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6};
        std::vector<float> v;
        for (int i : faces) v.insert(v.end(), corners[i], corners[i] + 3);
        glGenVertexArrays(1, &skyArray_);
        glGenBuffers(1, &skyBuffer_);
        glBindVertexArray(skyArray_);
        glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    skyProgram_->use();
    const glm::mat4 rotation(glm::mat3(camera.viewMatrix()));
    const glm::mat4 rotationProjection = camera.lens()->projection() * rotation;
    glUniformMatrix4fv(uniforms_->skyRotationProjection, 1, GL_FALSE, glm::value_ptr(rotationProjection));
    glUniform1i(uniforms_->sky, 0);
    glBindSampler(0, 0);
    device_.setBlend(gfx::Blend::Off);
    device_.setCull(gfx::Cull::None);
    device_.setDepth(gfx::DepthTest::Off, gfx::DepthWrite::No);
    glBindVertexArray(skyArray_);
    device_.draw(gfx::Primitive::Triangles, 0, 36);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// ---------------------------------------------------------------- shadows

void Renderer::renderShadowMaps(const std::vector<DrawItem>& items, const Camera& camera)
{
    for (auto& map : shadowMaps_) map->used = false;

    const glm::vec3 cameraPosition(camera.scenePose()[3]);
    for (const DrawItem& item : items) {
        const Material& m = *item.material;
        const ShadowMapMethod* method = m.shadowMethod().get();
        if (!method || method->disposed() || !m.lightPicker() || m.lightPicker()->lights().empty()) continue;
        const std::shared_ptr<Light> light = method->light();
        if (!light) continue;
        const float nearDistance = method->nearDistance();
        if (shadowMapFor(*method)) continue;

        // What the map must cover: the casters and the surfaces that receive this light's
        // shadow, all of them or only those within reach of the camera.
        Bounds reach;
        for (const DrawItem& other : items) {
            const ShadowMapMethod* received = other.material->shadowMethod().get();
            const bool receives = received && received->light() == light && received->nearDistance() == nearDistance;
            if (!other.castsShadows && !receives) continue;
            Bounds b = other.sub->subGeometry()->bounds().transformed(other.model);
            if (b.empty()) continue;
            if (nearDistance > 0) {
                const glm::vec3 lo = glm::max(b.min(), cameraPosition - glm::vec3(nearDistance));
                const glm::vec3 hi = glm::min(b.max(), cameraPosition + glm::vec3(nearDistance));
                if (glm::any(glm::greaterThan(lo, hi))) continue;
                b = Bounds(lo, hi);
            }
            reach.extend(b);
        }

        auto map = std::make_unique<ShadowMap>();
        map->light = light;
        map->lightKey = light.get();
        map->nearDistance = nearDistance;
        map->used = true;
        ShadowMap& sm = *map;
        shadowMaps_.push_back(std::move(map));
        if (reach.empty()) continue;

        const glm::vec3 centre = reach.center();
        const float radius = std::max(glm::length(reach.size()) * 0.5f, 1.0f);
        glm::mat4 lightView, lightProjection;
        if (auto* directional = dynamic_cast<const DirectionalLight*>(light.get())) {
            const glm::vec3 dir = directional->sceneDirection();
            const glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            lightView = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
            lightProjection = glm::ortho(-radius, radius, -radius, radius, radius * 0.5f, radius * 3.5f);
        } else {
            // Any other light shines from its place: one perspective map aimed at the casters.
            const glm::vec3 position = light->scenePosition();
            const glm::vec3 toCentre = centre - position;
            const float distance = glm::length(toCentre);
            const glm::vec3 dir = distance > 1e-4f ? toCentre / distance : glm::vec3(0, -1, 0);
            const glm::vec3 up = std::fabs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            const float halfAngle = distance > radius ? std::asin(radius / distance) : glm::radians(75.0f);
            lightView = glm::lookAt(position, position + dir, up);
            lightProjection = glm::perspective(std::min(halfAngle, glm::radians(75.0f)) * 2.0f, 1.0f,
                                               std::max(distance - radius, 1.0f), distance + radius);
        }
        sm.matrix = lightProjection * lightView;
        sm.covers = true;

        glGenTextures(1, &sm.texture);
        glBindTexture(GL_TEXTURE_2D, sm.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Maps nobody asked for this frame go, with those of lights that are gone.
    std::erase_if(shadowMaps_, [](const auto& map) { return !map->used || map->light.expired(); });

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    bool drew = false;
    for (auto& map : shadowMaps_) {
        if (!map->covers || map->framebuffer) continue;
        glGenFramebuffers(1, &map->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, map->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map->texture, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            spdlog::warn("scene3d: shadow map surface is incomplete; shadows are off");
            map->covers = false;
            continue;
        }
        if (!drew) {
            depthProgram_->use();
            device_.setBlend(gfx::Blend::Off);
            // Both sides: thin casters (planes) still cast, and the bias takes care of acne.
            device_.setCull(gfx::Cull::None);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(2.0f, 4.0f);
            drew = true;
        }
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::Yes);
        glClear(GL_DEPTH_BUFFER_BIT);
        for (const DrawItem& item : items)
            if (item.castsShadows) drawDepth(item, map->matrix);
    }
    if (drew) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
}

const Renderer::ShadowMap* Renderer::shadowMapFor(const ShadowMapMethod& method) const
{
    const std::shared_ptr<Light> light = method.light();
    for (const auto& map : shadowMaps_)
        if (map->used && map->lightKey == light.get() && map->nearDistance == method.nearDistance()) return map.get();
    return nullptr;
}

void Renderer::drawDepth(const DrawItem& item, const glm::mat4& lightViewProjection)
{
    const Uniforms& u = *uniforms_;
    gfx::VertexArray* array = nullptr;
    int count = 0;
    SubGeometry& g = *item.sub->subGeometry();
    if (item.skinned) {
        const auto& skin = *item.skinned->skins()[item.subIndex];
        auto& slots = item.skinned->skinSlots();
        if (slots.size() < item.skinned->skins().size()) slots.resize(item.skinned->skins().size());
        auto& slot = slotOf<SkinSlot>(slots[item.subIndex]);
        const auto& joints = item.skinned->jointMatrices();
        if (!slot.current(g, skin, joints.size())) slot.upload(g, skin, joints.size());
        glUniform1i(u.depthSkinned, 1);
        glUniformMatrix4fv(u.depthJoints, static_cast<GLsizei>(joints.size()), GL_FALSE, glm::value_ptr(joints[0]));
        array = &slot.array;
        count = slot.count;
    } else {
        auto& slot = slotOf<GeometrySlot>(g.gpuSlot());
        if (slot.version != g.version()) slot.upload(g);
        glUniform1i(u.depthSkinned, 0);
        array = &slot.array;
        count = slot.count;
    }
    glUniformMatrix4fv(u.depthModel, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix4fv(u.depthViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    array->bind();
    device_.drawIndexed(gfx::Primitive::Triangles, count, GL_UNSIGNED_INT);
}

// ---------------------------------------------------------------- surfaces

void Renderer::draw(const DrawItem& item, const Camera& camera)
{
    (void)camera;
    SubGeometry& g = *item.sub->subGeometry();
    const Uniforms& u = *uniforms_;
    gfx::VertexArray* array = nullptr;
    int count = 0;
    if (item.skinned) {
        const auto& skin = *item.skinned->skins()[item.subIndex];
        auto& slots = item.skinned->skinSlots();
        if (slots.size() < item.skinned->skins().size()) slots.resize(item.skinned->skins().size());
        auto& slot = slotOf<SkinSlot>(slots[item.subIndex]);
        const auto& joints = item.skinned->jointMatrices();
        if (!slot.current(g, skin, joints.size())) slot.upload(g, skin, joints.size());
        glUniform1i(u.skinned, 1);
        glUniformMatrix4fv(u.joints, static_cast<GLsizei>(joints.size()), GL_FALSE, glm::value_ptr(joints[0]));
        array = &slot.array;
        count = slot.count;
    } else {
        auto& slot = slotOf<GeometrySlot>(g.gpuSlot());
        if (slot.version != g.version()) slot.upload(g);
        glUniform1i(u.skinned, 0);
        array = &slot.array;
        count = slot.count;
    }

    const Material& m = *item.material;
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    // A zero scale leaves no inverse; the plain matrix still points flattened normals the right way.
    const glm::mat3 linear(item.model);
    const glm::mat3 normalMatrix =
        std::fabs(glm::determinant(linear)) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    const glm::vec2 offset = m.animateUVs() ? item.sub->uvOffset() : glm::vec2(0.0f);
    glUniform4f(u.uvTransform, item.sub->uvScale().x, item.sub->uvScale().y, offset.x, offset.y);
    glUniform4fv(u.color, 1, glm::value_ptr(m.baseColor()));
    glUniform1f(u.alphaThreshold, m.alphaThreshold());

    const std::shared_ptr<Texture> texture = m.texture();
    glUniform1i(u.useTexture, texture ? 1 : 0);
    if (texture) bindTexture(*texture, kUnitTexture, m);

    // Methods: the last live one of each kind counts.
    const FogMethod* fog = nullptr;
    const EnvMapMethod* env = nullptr;
    const LightMapMethod* lightMap = nullptr;
    for (const auto& method : m.methods()) {
        if (!method || method->disposed()) continue;
        if (auto* f = dynamic_cast<const FogMethod*>(method.get())) fog = f;
        else if (auto* e = dynamic_cast<const EnvMapMethod*>(method.get()); e && e->cubeTexture() && !e->cubeTexture()->disposed()) env = e;
        else if (auto* l = dynamic_cast<const LightMapMethod*>(method.get()); l && l->texture()) lightMap = l;
    }
    glUniform1i(u.fog, fog ? 1 : 0);
    if (fog) {
        glUniform3fv(u.fogColor, 1, glm::value_ptr(rgb(fog->color())));
        glUniform2f(u.fogRange, fog->minDistance(), fog->maxDistance());
    }
    glUniform1f(u.envAlpha, env && bindCube(*env->cubeTexture(), kUnitEnvMap) ? env->alpha() : 0.0f);
    glUniform1i(u.lightMapMode, lightMap ? (lightMap->blend() == LightMapBlend::Multiply ? 1 : 2) : 0);
    if (lightMap) {
        glUniform1i(u.lightMapSecondUv, lightMap->uv() == LightMapUv::Secondary ? 1 : 0);
        bindTexture(*lightMap->texture(), kUnitLightMap, m);
    }

    const auto& picker = m.lightPicker();
    const bool lit = picker && !picker->lights().empty();
    glUniform1i(u.lit, lit ? 1 : 0);
    glUniform1i(u.shadowFilter, -1);
    glUniform1i(u.useNormalMap, 0);
    glUniform1i(u.useSpecularMap, 0);
    if (lit) {
        if (m.normalMap()) {
            glUniform1i(u.useNormalMap, 1);
            bindTexture(*m.normalMap(), kUnitNormalMap, m);
        }
        if (m.specularMap()) {
            glUniform1i(u.useSpecularMap, 1);
            bindTexture(*m.specularMap(), kUnitSpecularMap, m);
        }
        const ShadowMapMethod* shadow = m.shadowMethod() && !m.shadowMethod()->disposed() ? m.shadowMethod().get() : nullptr;
        const std::shared_ptr<Light> shadowLight = shadow ? shadow->light() : nullptr;
        int shadowIndex = -1;

        glm::vec3 ambient(0.0f);
        std::vector<glm::vec3> dDir, dDiffuse, dSpecular, pPos, pDiffuse, pSpecular;
        std::vector<glm::vec2> pRange;
        for (const auto& light : picker->lights()) {
            ambient += rgb(light->ambientColor()) * light->ambient();
            const glm::vec3 colour = rgb(light->color());
            if (auto* d = dynamic_cast<const DirectionalLight*>(light.get()); d && dDir.size() < kMaxDirectional) {
                if (light == shadowLight) shadowIndex = static_cast<int>(dDir.size());
                dDir.push_back(d->sceneDirection());
                dDiffuse.push_back(colour * d->diffuse());
                dSpecular.push_back(colour * d->specular());
            } else if (auto* p = dynamic_cast<const PointLight*>(light.get()); p && pPos.size() < kMaxPoint) {
                if (light == shadowLight) shadowIndex = kMaxDirectional + static_cast<int>(pPos.size());
                pPos.push_back(p->scenePosition());
                pDiffuse.push_back(colour * p->diffuse());
                pSpecular.push_back(colour * p->specular());
                pRange.emplace_back(p->radius(), p->fallOff());
            }
        }
        ambient *= rgb(m.ambientColor()) * m.ambient();
        glUniform3fv(u.ambient, 1, glm::value_ptr(ambient));
        glUniform1f(u.specular, m.specular());
        glUniform1f(u.gloss, m.gloss());
        glUniform1i(u.directionalCount, static_cast<GLint>(dDir.size()));
        if (!dDir.empty()) {
            const auto n = static_cast<GLsizei>(dDir.size());
            glUniform3fv(u.directionalDirection, n, glm::value_ptr(dDir[0]));
            glUniform3fv(u.directionalDiffuse, n, glm::value_ptr(dDiffuse[0]));
            glUniform3fv(u.directionalSpecular, n, glm::value_ptr(dSpecular[0]));
        }
        glUniform1i(u.pointCount, static_cast<GLint>(pPos.size()));
        if (!pPos.empty()) {
            const auto n = static_cast<GLsizei>(pPos.size());
            glUniform3fv(u.pointPosition, n, glm::value_ptr(pPos[0]));
            glUniform3fv(u.pointDiffuse, n, glm::value_ptr(pDiffuse[0]));
            glUniform3fv(u.pointSpecular, n, glm::value_ptr(pSpecular[0]));
            glUniform2fv(u.pointRange, n, glm::value_ptr(pRange[0]));
        }

        const ShadowMap* map = shadow && shadowIndex >= 0 ? shadowMapFor(*shadow) : nullptr;
        if (map && map->covers) {
            glUniform1i(u.shadowFilter, static_cast<GLint>(shadow->filter()));
            glUniform1i(u.shadowLight, shadowIndex);
            glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(map->matrix));
            glUniform2f(u.shadowTexel, 1.0f / kShadowMapSize, 1.0f / kShadowMapSize);
            glUniform1f(u.shadowAlpha, shadow->alpha());
            glUniform1f(u.shadowEpsilon, shadow->epsilon());
            glUniform1f(u.shadowFade, shadow->nearDistance());
            glActiveTexture(GL_TEXTURE0 + kUnitShadowMap);
            glBindTexture(GL_TEXTURE_2D, map->texture);
            glBindSampler(kUnitShadowMap, 0);
            glActiveTexture(GL_TEXTURE0);
        }
    }

    device_.setCull(m.bothSides() ? gfx::Cull::None : gfx::Cull::Back);
    array->bind();
    device_.drawIndexed(gfx::Primitive::Triangles, count, GL_UNSIGNED_INT);
}

}  // namespace torvane::scene3d
