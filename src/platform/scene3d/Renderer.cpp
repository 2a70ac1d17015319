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
#include <xxhash.h>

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
#include "platform/scene3d/TerrainSplatMethod.hpp"
#include "platform/scene3d/WaterNormalMethod.hpp"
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
constexpr int kUnitSplatLayer0 = 6;  // and the next two
constexpr int kUnitSplatBlend = 9;
constexpr int kUnitWaterNormals0 = 10;  // and the next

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

}  // namespace

// One geometry's buffers on the GPU, shared by every sub-geometry of the same content, so the
// equal primitives of a scene (its cubes of one size) draw from one set. The buffers are
// declared first so the array that refers to them goes before them.
class SharedGeometry {
public:
    SharedGeometry()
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
    }

    gfx::Buffer positions{gfx::BufferKind::Vertex};
    gfx::Buffer normals{gfx::BufferKind::Vertex};
    gfx::Buffer uvs{gfx::BufferKind::Vertex};
    gfx::Buffer secondUvs{gfx::BufferKind::Vertex};
    gfx::Buffer indices{gfx::BufferKind::Index};
    gfx::VertexArray array;
    int count = 0;
};

namespace {

// Which shared buffers show a sub-geometry, and for which of its versions.
class GeometrySlot : public GpuSlot {
public:
    std::shared_ptr<SharedGeometry> shared;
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
    GLint model, viewProjection, normalMatrix, uvTransform, color, alphaThreshold, ambient, specular, gloss,
        cameraPosition, directionalCount, directionalDirection, directionalDiffuse, directionalSpecular, pointCount,
        pointPosition, pointDiffuse, pointSpecular, pointRange;
    GLint joints, shadowMatrix, envAlpha, shadowLight, shadowTexel, shadowAlpha, shadowEpsilon, shadowFade, fogColor,
        fogRange;
    GLint splatTiles, waterOffsets, fresnel;
};

// One form of the surface program with its uniform locations; a uniform the form lacks is at
// -1, which GL ignores.
struct Renderer::Shading {
    gfx::Program program;
    Uniforms u;
    std::uint64_t frame = 0;  // the last render that gave it the frame's uniforms
    // What the program holds already, so runs of like surfaces upload it once (NaN: nothing yet).
    glm::vec4 uvTransform{NAN};
    glm::vec4 color{NAN};
    float alphaThreshold = NAN;
    // The lights of the last picker it was given, and in which frame (lights move between frames).
    const LightPicker* picker = nullptr;
    std::uint64_t pickerFrame = 0;
    glm::vec3 lightAmbient{0.0f};
    glm::vec3 ambient{NAN};
    float specular = NAN;
    float gloss = NAN;
};

struct Renderer::DepthForm {
    gfx::Program program;
    GLint model, viewProjection, joints;
};

struct Renderer::DrawItem {
    glm::mat4 model;
    SubMesh* sub;
    std::shared_ptr<Material> material;
    float depth;           // along the camera's forward axis, for sorting blended surfaces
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
    bool covers = false;     // false when nothing lay in its reach this frame
    bool used = false;
    bool broken = false;  // the driver refused the depth surface: no shadows from it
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
    if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
    if (skyArray_) glDeleteVertexArrays(1, &skyArray_);
    if (skyBuffer_) glDeleteBuffers(1, &skyBuffer_);
}

bool Renderer::ensurePrograms()
{
    if (tried_) {
        const auto plain = shadings_.find(0);
        return plain != shadings_.end() && plain->second;
    }
    tried_ = true;
    // The plainest form is built at once, so a device that can build none says so before
    // anything is drawn; the others are built when a surface first needs them.
    return shading(0) != nullptr;
}

Renderer::Shading* Renderer::shading(std::uint32_t features)
{
    if (const auto found = shadings_.find(features); found != shadings_.end()) return found->second.get();
    std::unique_ptr<Shading>& entry = shadings_[features];
    try {
        const std::string head = RendererShaders::surfaceHead(features);
        gfx::Program program(head + RendererShaders::surfaceVertex, head + RendererShaders::surfaceFragment);
        const auto at = [&](const char* name) { return program.uniformLocation(name); };
        const Uniforms u{at("u_model"),
                         at("u_viewProjection"),
                         at("u_normalMatrix"),
                         at("u_uvTransform"),
                         at("u_color"),
                         at("u_alphaThreshold"),
                         at("u_ambient"),
                         at("u_specular"),
                         at("u_gloss"),
                         at("u_cameraPosition"),
                         at("u_directionalCount"),
                         at("u_directionalDirection[0]"),
                         at("u_directionalDiffuse[0]"),
                         at("u_directionalSpecular[0]"),
                         at("u_pointCount"),
                         at("u_pointPosition[0]"),
                         at("u_pointDiffuse[0]"),
                         at("u_pointSpecular[0]"),
                         at("u_pointRange[0]"),
                         at("u_joints[0]"),
                         at("u_shadowMatrix"),
                         at("u_envAlpha"),
                         at("u_shadowLight"),
                         at("u_shadowTexel"),
                         at("u_shadowAlpha"),
                         at("u_shadowEpsilon"),
                         at("u_shadowFade"),
                         at("u_fogColor"),
                         at("u_fogRange"),
                         at("u_splatTiles"),
                         at("u_waterOffsets"),
                         at("u_fresnel")};
        // Texture units never change, so the program keeps them from its build on.
        program.use();
        glUniform1i(at("u_texture"), kUnitTexture);
        glUniform1i(at("u_normalMap"), kUnitNormalMap);
        glUniform1i(at("u_specularMap"), kUnitSpecularMap);
        glUniform1i(at("u_lightMap"), kUnitLightMap);
        glUniform1i(at("u_envMap"), kUnitEnvMap);
        glUniform1i(at("u_shadowMap"), kUnitShadowMap);
        glUniform1i(at("u_splatLayer0"), kUnitSplatLayer0);
        glUniform1i(at("u_splatLayer1"), kUnitSplatLayer0 + 1);
        glUniform1i(at("u_splatLayer2"), kUnitSplatLayer0 + 2);
        glUniform1i(at("u_splatBlend"), kUnitSplatBlend);
        glUniform1i(at("u_waterNormals0"), kUnitWaterNormals0);
        glUniform1i(at("u_waterNormals1"), kUnitWaterNormals0 + 1);
        glUniform2f(u.shadowTexel, 1.0f / kShadowMapSize, 1.0f / kShadowMapSize);
        current_ = nullptr;
        entry = std::make_unique<Shading>(Shading{std::move(program), u});
    } catch (const gfx::GfxError& e) {
        error_ = e.what();
        spdlog::error("scene3d: shading program did not build: {}", error_);
    }
    return entry.get();
}

void Renderer::use(Shading& shading)
{
    if (current_ == &shading) return;
    shading.program.use();
    current_ = &shading;
    if (shading.frame != frame_) {
        shading.frame = frame_;
        glUniformMatrix4fv(shading.u.viewProjection, 1, GL_FALSE, glm::value_ptr(frameViewProjection_));
        glUniform3fv(shading.u.cameraPosition, 1, glm::value_ptr(frameCameraPosition_));
    }
}

Renderer::DepthForm* Renderer::depthForm(bool skinned)
{
    const std::size_t form = skinned ? 1 : 0;
    if (depthForms_[form] || depthFailed_[form]) return depthForms_[form].get();
    try {
        const std::string head = RendererShaders::depthHead(skinned);
        gfx::Program program(head + RendererShaders::depthVertex, head + RendererShaders::depthFragment);
        const GLint model = program.uniformLocation("u_model");
        const GLint viewProjection = program.uniformLocation("u_viewProjection");
        const GLint joints = program.uniformLocation("u_joints[0]");
        depthForms_[form] = std::make_unique<DepthForm>(DepthForm{std::move(program), model, viewProjection, joints});
    } catch (const gfx::GfxError& e) {
        depthFailed_[form] = true;
        error_ = e.what();
        spdlog::error("scene3d: shadow depth program did not build: {}", error_);
    }
    return depthForms_[form].get();
}

GLuint Renderer::sampler(const Material& m) { return sampler(m.smooth(), m.repeat(), m.mipmap()); }

GLuint Renderer::sampler(bool smooth, bool repeat, bool mipmap)
{
    const std::size_t key = (smooth ? 1u : 0u) | (repeat ? 2u : 0u) | (mipmap ? 4u : 0u);
    GLuint& s = samplers_[key];
    if (!s) {
        glGenSamplers(1, &s);
        const GLint mag = smooth ? GL_LINEAR : GL_NEAREST;
        const GLint min = mipmap ? (smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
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

void Renderer::bindRepeating(Texture& texture, int unit)
{
    auto& t = slotOf<TextureSlot>(texture.gpuSlot());
    if (t.version != texture.version() || !t.hasMipmaps) t.upload(texture, true);
    t.texture->bind(unit);
    glBindSampler(static_cast<GLuint>(unit), sampler(true, true, true));
}

bool Renderer::bindCube(CubeTexture& cube, int unit)
{
    if (cube.disposed()) return false;
    auto& slot = slotOf<CubeSlot>(cube.gpuSlot());
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    if (!slot.id) slot.upload(cube);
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

    std::vector<DrawItem>& opaque = opaque_;
    std::vector<DrawItem>& blended = blended_;
    opaque.clear();
    blended.clear();
    const SkyBox* sky = nullptr;
    drawCalls_ = 0;
    boundArray_ = nullptr;
    const auto collect = [&](auto& self, Node& node, const glm::mat4& parent) -> void {
        if (!node.visible()) return;
        auto* mesh = dynamic_cast<Mesh*>(&node);
        const glm::mat4 model = mesh && mesh->facesCamera() ? faceCamera(parent * node.transform(), cameraTransform)
                                                            : parent * node.transform();
        if (auto* box = dynamic_cast<SkyBox*>(&node);
            box && !sky && box->cubeTexture() && !box->cubeTexture()->disposed()) {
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
                SkinnedMesh* gpuSkin =
                    skinned && subIndex < skinned->skins().size() && skinned->skins()[subIndex] ? skinned : nullptr;
                if (!material->requiresBlending()) {
                    opaque.push_back(
                        DrawItem{model, &sub, std::move(material), 0.0f, gpuSkin, subIndex, mesh->castsShadows()});
                    continue;
                }
                // Only blended surfaces are sorted, so only they need their depth.
                const glm::vec3 centre(model * glm::vec4(sub.subGeometry()->bounds().center(), 1.0f));
                blended.push_back(DrawItem{model, &sub, std::move(material),
                                           glm::dot(centre - cameraPosition, cameraForward), gpuSkin, subIndex,
                                           mesh->castsShadows()});
            }
        }
        for (const auto& child : node.children()) self(self, *child, model);
    };
    collect(collect, scene, glm::mat4(1.0f));
    std::stable_sort(blended.begin(), blended.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

    frameFar_ = camera.lens()->far();
    renderShadowMaps(camera);

    device_.setViewport(viewport);
    glFrontFace(GL_CW);  // faces wind clockwise as seen from the front
    if (sky) drawSky(*sky, camera);
    boundArray_ = nullptr;

    // Each surface program gets the frame's uniforms when it is first used in the frame.
    ++frame_;
    frameViewProjection_ = viewProjection;
    frameCameraPosition_ = cameraPosition;
    current_ = nullptr;
    device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::Yes);

    device_.setBlend(gfx::Blend::Off);
    // A run of like opaque surfaces, in the order they come, is one instanced draw: the same
    // pixels in the same order as a draw of each.
    for (std::size_t i = 0; i < opaque.size();) {
        std::size_t j = i + 1;
        if (instancing_)
            while (j < opaque.size() && sameSurface(opaque[i], opaque[j])) ++j;
        draw(&opaque[i], j - i);
        i = j;
    }
    // Blended surfaces test depth against the opaque ones but do not hide each other.
    device_.setBlend(gfx::Blend::Alpha);
    device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::No);
    for (const auto& item : blended) draw(&item, 1);
    // Nothing of the scene is held past the frame.
    opaque.clear();
    blended.clear();

    // Leave the state the 2D layers expect.
    device_.setDepth(gfx::DepthTest::Off, gfx::DepthWrite::Yes);
    device_.setBlend(gfx::Blend::Off);
    device_.setCull(gfx::Cull::None);
    glFrontFace(GL_CCW);
    gfx::VertexArray::unbind();
    boundArray_ = nullptr;
    for (int unit = kUnitShadowMap; unit >= 0; --unit) {
        glBindSampler(static_cast<GLuint>(unit), 0);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glUseProgram(0);
    current_ = nullptr;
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
    if (!skyProgram_ && !skyFailed_) {
        try {
            skyProgram_ = std::make_unique<gfx::Program>(RendererShaders::skyVertex, RendererShaders::skyFragment);
            skyRotationProjection_ = skyProgram_->uniformLocation("u_rotationProjection");
            skyProgram_->use();
            glUniform1i(skyProgram_->uniformLocation("u_sky"), 0);
        } catch (const gfx::GfxError& e) {
            skyFailed_ = true;
            error_ = e.what();
            spdlog::error("scene3d: sky program did not build: {}", error_);
        }
    }
    if (!skyProgram_) return;
    skyProgram_->use();
    const glm::mat4 rotation(glm::mat3(camera.viewMatrix()));
    const glm::mat4 rotationProjection = camera.lens()->projection() * rotation;
    glUniformMatrix4fv(skyRotationProjection_, 1, GL_FALSE, glm::value_ptr(rotationProjection));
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

void Renderer::renderShadowMaps(const Camera& camera)
{
    for (auto& map : shadowMaps_) map->used = false;

    const glm::vec3 cameraPosition(camera.scenePose()[3]);
    const std::vector<DrawItem>* const lists[] = {&opaque_, &blended_};
    for (const auto* list : lists)
        for (const DrawItem& item : *list) {
            const Material& m = *item.material;
            const ShadowMapMethod* method = m.shadowMethod().get();
            if (!method || method->disposed() || !m.lightPicker() || m.lightPicker()->lights().empty()) continue;
            const std::shared_ptr<Light> light = method->light();
            if (!light) continue;
            const float nearDistance = method->nearDistance();
            const float reachDistance = nearReach(*method);
            // One map per light and near distance, kept from frame to frame and drawn again in each.
            ShadowMap* found = nullptr;
            for (auto& map : shadowMaps_)
                if (map->lightKey == light.get() && map->nearDistance == nearDistance) found = map.get();
            if (found && found->used) continue;

            // What the map must cover: the casters and the surfaces that receive this light's
            // shadow, all of them or only those within reach of the camera.
            Bounds reach;
            for (const auto* list : lists)
                for (const DrawItem& other : *list) {
                    const ShadowMapMethod* received = other.material->shadowMethod().get();
                    const bool receives =
                        received && received->light() == light && received->nearDistance() == nearDistance;
                    if (!other.castsShadows && !receives) continue;
                    Bounds b = other.sub->subGeometry()->bounds().transformed(other.model);
                    if (b.empty()) continue;
                    if (nearDistance > 0) {
                        const glm::vec3 lo = glm::max(b.min(), cameraPosition - glm::vec3(reachDistance));
                        const glm::vec3 hi = glm::min(b.max(), cameraPosition + glm::vec3(reachDistance));
                        if (glm::any(glm::greaterThan(lo, hi))) continue;
                        b = Bounds(lo, hi);
                    }
                    reach.extend(b);
                }

            if (!found) {
                shadowMaps_.push_back(std::make_unique<ShadowMap>());
                found = shadowMaps_.back().get();
                found->lightKey = light.get();
                found->nearDistance = nearDistance;
            }
            ShadowMap& sm = *found;
            sm.light = light;
            sm.used = true;
            sm.covers = false;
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
            if (sm.texture) continue;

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
        if (!map->covers || map->broken) continue;
        if (!map->framebuffer) {
            glGenFramebuffers(1, &map->framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, map->framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map->texture, 0);
            GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                spdlog::warn("scene3d: shadow map surface is incomplete; shadows are off");
                map->broken = true;
                map->covers = false;
                continue;
            }
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, map->framebuffer);
        }
        if (!drew) {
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
        for (const auto* list : lists)
            for (const DrawItem& item : *list)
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

float Renderer::nearReach(const ShadowMapMethod& method) const
{
    const float coverage = method.nearDistance();
    return coverage > 0 ? coverage * frameFar_ : 0.0f;
}

void Renderer::drawDepth(const DrawItem& item, const glm::mat4& lightViewProjection)
{
    DepthForm* form = depthForm(item.skinned != nullptr);
    if (!form) return;
    form->program.use();
    gfx::VertexArray* array = nullptr;
    int count = 0;
    SubGeometry& g = *item.sub->subGeometry();
    if (item.skinned) {
        const auto& skin = *item.skinned->skins()[item.subIndex];
        auto& slots = item.skinned->skinSlots();
        if (slots.size() < item.skinned->skins().size()) slots.resize(item.skinned->skins().size());
        auto& slot = slotOf<SkinSlot>(slots[item.subIndex]);
        const auto& joints = item.skinned->jointMatrices();
        if (!slot.current(g, skin, joints.size())) {
            slot.upload(g, skin, joints.size());
            arrayPending_ = true;
        }
        if (!joints.empty())
            glUniformMatrix4fv(form->joints, static_cast<GLsizei>(joints.size()), GL_FALSE, glm::value_ptr(joints[0]));
        array = &slot.array;
        count = slot.count;
    } else {
        SharedGeometry& shared = geometryOf(g);
        array = &shared.array;
        count = shared.count;
    }
    glUniformMatrix4fv(form->model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix4fv(form->viewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    bindArray(*array);
    device_.drawIndexed(gfx::Primitive::Triangles, count, GL_UNSIGNED_INT);
}

// ---------------------------------------------------------------- surfaces

void Renderer::draw(const DrawItem* items, std::size_t instances)
{
    const DrawItem& item = items[0];
    const Material& m = *item.material;
    using F = RendererShaders::Feature;
    std::uint32_t features = 0;

    const auto& picker = m.lightPicker();
    const bool lit = picker && !picker->lights().empty();
    const std::shared_ptr<Texture> texture = m.texture();
    const glm::vec4 color = m.baseColor();
    if (lit) features |= F::Lit;
    // Without a picture the colour is all there is; under opaque white the picture stands as it is.
    if (texture) features |= F::Textured | (color != glm::vec4(1.0f) ? F::Tinted : 0u);
    if (m.alphaThreshold() > 0) features |= F::Cutout;
    if (item.skinned) features |= F::Skinned;
    if (instances > 1) features |= RendererShaders::Instanced;

    // Methods: the last live one of each kind counts.
    const FogMethod* fog = nullptr;
    const EnvMapMethod* env = nullptr;
    const LightMapMethod* lightMap = nullptr;
    const TerrainSplatMethod* splat = nullptr;
    const WaterNormalMethod* water = nullptr;
    const WaterFresnelMethod* fresnel = nullptr;
    for (const auto& method : m.methods()) {
        if (!method || method->disposed()) continue;
        if (auto* f = dynamic_cast<const FogMethod*>(method.get()))
            fog = f;
        else if (auto* s = dynamic_cast<const TerrainSplatMethod*>(method.get()); s && s->complete())
            splat = s;
        else if (auto* w = dynamic_cast<const WaterNormalMethod*>(method.get()); w && w->complete())
            water = w;
        else if (auto* r = dynamic_cast<const WaterFresnelMethod*>(method.get()))
            fresnel = r;
        else if (auto* e = dynamic_cast<const EnvMapMethod*>(method.get());
                 e && e->cubeTexture() && !e->cubeTexture()->disposed())
            env = e;
        else if (auto* l = dynamic_cast<const LightMapMethod*>(method.get()); l && l->texture())
            lightMap = l;
    }
    if (fog) features |= F::Fog;
    if (splat && texture) features |= F::Splat;
    if (env && env->alpha() > 0) features |= F::EnvMap;
    if (lightMap) {
        features |= F::LightMap;
        if (lightMap->blend() != LightMapBlend::Multiply) features |= F::LightMapAdd;
        if (lightMap->uv() == LightMapUv::Secondary) features |= F::LightMapUv2;
    }

    // Lights: the shadow map's light is found among the picker's, as the shader numbers them.
    const ShadowMapMethod* shadow = nullptr;
    const ShadowMap* map = nullptr;
    int shadowIndex = -1;
    if (lit) {
        if (m.normalMap()) features |= F::NormalMap;
        if (m.specularMap()) features |= F::SpecularMap;
        if (water) features |= F::Water;
        shadow = m.shadowMethod() && !m.shadowMethod()->disposed() ? m.shadowMethod().get() : nullptr;
        if (const std::shared_ptr<Light> shadowLight = shadow ? shadow->light() : nullptr) {
            int directional = 0, point = 0;
            for (const auto& light : picker->lights()) {
                if (dynamic_cast<const DirectionalLight*>(light.get()) && directional < kMaxDirectional) {
                    if (light == shadowLight) shadowIndex = directional;
                    ++directional;
                } else if (dynamic_cast<const PointLight*>(light.get()) && point < kMaxPoint) {
                    if (light == shadowLight) shadowIndex = kMaxDirectional + point;
                    ++point;
                }
            }
            map = shadowIndex >= 0 ? shadowMapFor(*shadow) : nullptr;
            if (map && map->covers) {
                features |= F::Shadow | (static_cast<std::uint32_t>(shadow->filter()) & 3u)
                                            << RendererShaders::kShadowFilterShift;
            } else {
                map = nullptr;
            }
        }
    }

    Shading* shading = this->shading(features);
    if (!shading) return;
    use(*shading);
    const Uniforms& u = shading->u;

    SubGeometry& g = *item.sub->subGeometry();
    gfx::VertexArray* array = nullptr;
    int count = 0;
    if (item.skinned) {
        const auto& skin = *item.skinned->skins()[item.subIndex];
        auto& slots = item.skinned->skinSlots();
        if (slots.size() < item.skinned->skins().size()) slots.resize(item.skinned->skins().size());
        auto& slot = slotOf<SkinSlot>(slots[item.subIndex]);
        const auto& joints = item.skinned->jointMatrices();
        if (!slot.current(g, skin, joints.size())) {
            slot.upload(g, skin, joints.size());
            arrayPending_ = true;
        }
        if (!joints.empty())
            glUniformMatrix4fv(u.joints, static_cast<GLsizei>(joints.size()), GL_FALSE, glm::value_ptr(joints[0]));
        array = &slot.array;
        count = slot.count;
    } else {
        SharedGeometry& shared = geometryOf(g);
        array = &shared.array;
        count = shared.count;
    }

    if (instances == 1) {
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
        if (u.normalMatrix >= 0) {
            const glm::mat3 normalMatrix = normalMatrixOf(item.model);
            glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        }
    }
    const glm::vec4 uvTransform = uvTransformOf(item);
    if (uvTransform != shading->uvTransform) {
        shading->uvTransform = uvTransform;
        glUniform4fv(u.uvTransform, 1, glm::value_ptr(uvTransform));
    }
    if (color != shading->color) {
        shading->color = color;
        glUniform4fv(u.color, 1, glm::value_ptr(color));
    }
    if (m.alphaThreshold() != shading->alphaThreshold) {
        shading->alphaThreshold = m.alphaThreshold();
        glUniform1f(u.alphaThreshold, shading->alphaThreshold);
    }

    if (texture) bindTexture(*texture, kUnitTexture, m);
    if (features & F::Splat) {
        for (int i = 0; i < 3; ++i) bindRepeating(*splat->layers()[static_cast<std::size_t>(i)], kUnitSplatLayer0 + i);
        // The blend picture spans the terrain once: its edges do not wrap round.
        bindTexture(*splat->blend(), kUnitSplatBlend, m);
        glBindSampler(kUnitSplatBlend, sampler(m.smooth(), false, m.mipmap()));
        const std::array<float, 4> tiles{splat->tile(0), splat->tile(1), splat->tile(2), splat->tile(3)};
        glUniform4fv(u.splatTiles, 1, tiles.data());
    }
    if (features & F::Water) {
        // The ripples repeat, however the material's own picture is sampled.
        bindRepeating(*water->first(), kUnitWaterNormals0);
        bindRepeating(*water->second(), kUnitWaterNormals0 + 1);
        const glm::vec4 offsets(water->offset1(), water->offset2());
        glUniform4fv(u.waterOffsets, 1, glm::value_ptr(offsets));
        glUniform1f(u.fresnel, fresnel ? fresnel->normalReflectance() : 1.0f);
    }
    if (fog) {
        glUniform3fv(u.fogColor, 1, glm::value_ptr(rgb(fog->color())));
        glUniform2f(u.fogRange, fog->minDistance(), fog->maxDistance());
    }
    if (features & F::EnvMap) {
        // A cube that cannot be bound reflects nothing.
        glUniform1f(u.envAlpha, bindCube(*env->cubeTexture(), kUnitEnvMap) ? env->alpha() : 0.0f);
    }
    if (lightMap) bindTexture(*lightMap->texture(), kUnitLightMap, m);

    if (lit) {
        if (m.normalMap()) bindTexture(*m.normalMap(), kUnitNormalMap, m);
        if (m.specularMap()) bindTexture(*m.specularMap(), kUnitSpecularMap, m);

        // A picker's lights stand still within a frame: a run of surfaces under one picker sends
        // them once.
        if (shading->picker != picker.get() || shading->pickerFrame != frame_) {
            shading->picker = picker.get();
            shading->pickerFrame = frame_;
            glm::vec3 ambient(0.0f);
            std::array<glm::vec3, kMaxDirectional> dDir, dDiffuse, dSpecular;
            std::array<glm::vec3, kMaxPoint> pPos, pDiffuse, pSpecular;
            std::array<glm::vec2, kMaxPoint> pRange;
            int directional = 0, point = 0;
            for (const auto& light : picker->lights()) {
                ambient += rgb(light->ambientColor()) * light->ambient();
                const glm::vec3 colour = rgb(light->color());
                if (auto* d = dynamic_cast<const DirectionalLight*>(light.get()); d && directional < kMaxDirectional) {
                    dDir[directional] = d->sceneDirection();
                    dDiffuse[directional] = colour * d->diffuse();
                    dSpecular[directional] = colour * d->specular();
                    ++directional;
                } else if (auto* p = dynamic_cast<const PointLight*>(light.get()); p && point < kMaxPoint) {
                    pPos[point] = p->scenePosition();
                    pDiffuse[point] = colour * p->diffuse();
                    pSpecular[point] = colour * p->specular();
                    pRange[point] = glm::vec2(p->radius(), p->fallOff());
                    ++point;
                }
            }
            shading->lightAmbient = ambient;
            glUniform1i(u.directionalCount, directional);
            if (directional > 0) {
                glUniform3fv(u.directionalDirection, directional, glm::value_ptr(dDir[0]));
                glUniform3fv(u.directionalDiffuse, directional, glm::value_ptr(dDiffuse[0]));
                glUniform3fv(u.directionalSpecular, directional, glm::value_ptr(dSpecular[0]));
            }
            glUniform1i(u.pointCount, point);
            if (point > 0) {
                glUniform3fv(u.pointPosition, point, glm::value_ptr(pPos[0]));
                glUniform3fv(u.pointDiffuse, point, glm::value_ptr(pDiffuse[0]));
                glUniform3fv(u.pointSpecular, point, glm::value_ptr(pSpecular[0]));
                glUniform2fv(u.pointRange, point, glm::value_ptr(pRange[0]));
            }
        }
        const glm::vec3 ambient = shading->lightAmbient * rgb(m.ambientColor()) * m.ambient();
        if (ambient != shading->ambient) {
            shading->ambient = ambient;
            glUniform3fv(u.ambient, 1, glm::value_ptr(ambient));
        }
        if (m.specular() != shading->specular) {
            shading->specular = m.specular();
            glUniform1f(u.specular, shading->specular);
        }
        if (m.gloss() != shading->gloss) {
            shading->gloss = m.gloss();
            glUniform1f(u.gloss, shading->gloss);
        }

        if (map) {
            glUniform1i(u.shadowLight, shadowIndex);
            glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(map->matrix));
            glUniform1f(u.shadowAlpha, shadow->alpha());
            glUniform1f(u.shadowEpsilon, shadow->epsilon());
            glUniform1f(u.shadowFade, nearReach(*shadow));
            glActiveTexture(GL_TEXTURE0 + kUnitShadowMap);
            glBindTexture(GL_TEXTURE_2D, map->texture);
            glBindSampler(kUnitShadowMap, 0);
            glActiveTexture(GL_TEXTURE0);
        }
    }

    device_.setCull(m.bothSides() ? gfx::Cull::None : gfx::Cull::Back);
    bindArray(*array);
    ++drawCalls_;
    if (instances == 1) {
        device_.drawIndexed(gfx::Primitive::Triangles, count, GL_UNSIGNED_INT);
        return;
    }
    // Each instance's matrices, as the single draw would send them.
    const bool normals = (features & (F::Lit | F::EnvMap)) != 0;
    const std::size_t floats = normals ? 25 : 16;
    instanceData_.resize(instances * floats);
    for (std::size_t i = 0; i < instances; ++i) {
        float* at = instanceData_.data() + i * floats;
        std::copy_n(glm::value_ptr(items[i].model), 16, at);
        if (normals) {
            const glm::mat3 normalMatrix = normalMatrixOf(items[i].model);
            std::copy_n(glm::value_ptr(normalMatrix), 9, at + 16);
        }
    }
    if (!instanceBuffer_) glGenBuffers(1, &instanceBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
                 GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(floats * sizeof(float));
    const auto column = [&](GLuint location, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        glVertexAttribDivisor(location, 1);
    };
    const GLuint model = RendererShaders::kInstanceModelLocation, normal = RendererShaders::kInstanceNormalLocation;
    for (GLuint c = 0; c < 4; ++c) column(model + c, 4, c * 4);
    if (normals)
        for (GLuint c = 0; c < 3; ++c) column(normal + c, 3, 16 + c * 3);
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(instances));
    // The array is shared with single draws, which read no instance data.
    for (GLuint c = 0; c < 4; ++c) glDisableVertexAttribArray(model + c);
    if (normals)
        for (GLuint c = 0; c < 3; ++c) glDisableVertexAttribArray(normal + c);
}

std::size_t Renderer::sharedGeometryCount() const
{
    return static_cast<std::size_t>(
        std::count_if(geometries_.begin(), geometries_.end(), [](const auto& e) { return !e.second.expired(); }));
}

bool Renderer::sameSurface(const DrawItem& a, const DrawItem& b)
{
    if (a.material != b.material || a.skinned || b.skinned) return false;
    if (uvTransformOf(a) != uvTransformOf(b)) return false;
    return &geometryOf(*a.sub->subGeometry()) == &geometryOf(*b.sub->subGeometry());
}

glm::vec4 Renderer::uvTransformOf(const DrawItem& item)
{
    const glm::vec2 offset = item.material->animateUVs() ? item.sub->uvOffset() : glm::vec2(0.0f);
    return glm::vec4(item.sub->uvScale(), offset);
}

glm::mat3 Renderer::normalMatrixOf(const glm::mat4& model)
{
    // A zero scale leaves no inverse; the plain matrix still points flattened normals the right way.
    const glm::mat3 linear(model);
    return std::fabs(glm::determinant(linear)) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
}

void Renderer::bindArray(gfx::VertexArray& array)
{
    if (boundArray_ == &array && !arrayPending_) return;
    array.bind();
    boundArray_ = &array;
    arrayPending_ = false;
}

Renderer::GeometryKey Renderer::keyOf(const SubGeometry& g)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    const auto add = [state](const auto& items) {
        const std::uint64_t size = items.size();
        XXH3_128bits_update(state, &size, sizeof size);
        if (!items.empty()) XXH3_128bits_update(state, items.data(), items.size() * sizeof(items[0]));
    };
    add(g.positions());
    add(g.normals());
    add(g.uvs());
    add(g.secondUvs());
    add(g.indices());
    const XXH128_hash_t hash = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    return {hash.low64, hash.high64};
}

SharedGeometry& Renderer::geometryOf(SubGeometry& g)
{
    auto& slot = slotOf<GeometrySlot>(g.gpuSlot());
    if (slot.shared && slot.version == g.version()) return *slot.shared;
    std::weak_ptr<SharedGeometry>& entry = geometries_[keyOf(g)];
    std::shared_ptr<SharedGeometry> shared = entry.lock();
    if (!shared) {
        shared = std::make_shared<SharedGeometry>();
        shared->upload(g);
        entry = shared;
        // Its new data reaches the GPU at its next bind, even when an array of the same
        // address was bound before.
        if (boundArray_ == &shared->array) arrayPending_ = true;
    }
    slot.shared = std::move(shared);
    slot.version = g.version();
    if (geometries_.size() >= pruneAt_) {
        std::erase_if(geometries_, [](const auto& e) { return e.second.expired(); });
        pruneAt_ = std::max<std::size_t>(64, geometries_.size() * 2);
    }
    return *slot.shared;
}

}  // namespace torvane::scene3d
