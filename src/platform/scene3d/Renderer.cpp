#include "platform/scene3d/Renderer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <spdlog/spdlog.h>

#include "platform/gfx/Buffer.hpp"
#include "platform/gfx/GfxError.hpp"
#include "platform/gfx/Texture.hpp"
#include "platform/gfx/VertexArray.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/PointLight.hpp"

namespace torvane::scene3d {

namespace {

constexpr int kMaxDirectional = 4;
constexpr int kMaxPoint = 4;

// The shaders are built in forms: LIT for materials that have lights, CUTOUT for those with an
// alpha threshold, TEXTURED for those with a picture, TINTED for pictures under a colour other
// than opaque white. Surfaces skip what they do not need: on a software rasteriser code behind
// a uniform test runs for every pixel whatever the uniform says, a shader that can discard
// loses the early depth test (hidden pixels are shaded too), and a picture passed on untouched
// stays on its fast path.
const char* kVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform vec4 u_uvTransform;
#ifdef LIT
uniform mat3 u_normalMatrix;
out vec3 v_scenePosition;
out vec3 v_normal;
#endif
out vec2 v_uv;
void main() {
    vec4 p = u_model * vec4(a_position, 1.0);
#ifdef LIT
    v_scenePosition = p.xyz;
    v_normal = u_normalMatrix * a_normal;
#endif
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
    gl_Position = u_viewProjection * p;
}
)";

const char* kFragmentShader = R"(
precision highp float;
const int MAX_DIRECTIONAL = 4;
const int MAX_POINT = 4;
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
#ifdef LIT
in vec3 v_scenePosition;
in vec3 v_normal;
uniform vec3 u_ambient;
uniform float u_specular;
uniform float u_gloss;
uniform vec3 u_cameraPosition;
uniform int u_directionalCount;
uniform vec3 u_directionalDirection[MAX_DIRECTIONAL];
uniform vec3 u_directionalDiffuse[MAX_DIRECTIONAL];
uniform vec3 u_directionalSpecular[MAX_DIRECTIONAL];
uniform int u_pointCount;
uniform vec3 u_pointPosition[MAX_POINT];
uniform vec3 u_pointDiffuse[MAX_POINT];
uniform vec3 u_pointSpecular[MAX_POINT];
uniform vec2 u_pointRange[MAX_POINT];
#endif
out vec4 fragColor;

#ifdef LIT
void addLight(vec3 N, vec3 V, vec3 L, vec3 diffuse, vec3 specular, inout vec3 d, inout vec3 s) {
    float lambert = max(dot(N, L), 0.0);
    d += lambert * diffuse;
    if (lambert > 0.0) s += pow(max(dot(N, normalize(L + V)), 0.0), u_gloss) * specular;
}
#endif

void main() {
#ifdef TEXTURED
    vec4 base = texture(u_texture, v_uv);
#ifdef TINTED
    base *= u_color;
#endif
#else
    vec4 base = u_color;
#endif
#ifdef CUTOUT
    if (base.a < u_alphaThreshold) discard;
#endif
#ifndef LIT
    fragColor = base;
#else
    vec3 N = normalize(v_normal);
    if (!gl_FrontFacing) N = -N;
    vec3 V = normalize(u_cameraPosition - v_scenePosition);
    vec3 d = u_ambient;
    vec3 s = vec3(0.0);
    for (int i = 0; i < MAX_DIRECTIONAL; ++i) {
        if (i >= u_directionalCount) break;
        addLight(N, V, -u_directionalDirection[i], u_directionalDiffuse[i], u_directionalSpecular[i], d, s);
    }
    for (int i = 0; i < MAX_POINT; ++i) {
        if (i >= u_pointCount) break;
        vec3 toLight = u_pointPosition[i] - v_scenePosition;
        float dist = length(toLight);
        float fade = 1.0 - clamp((dist - u_pointRange[i].x) / (u_pointRange[i].y - u_pointRange[i].x), 0.0, 1.0);
        if (dist > 0.0) addLight(N, V, toLight / dist, u_pointDiffuse[i] * fade, u_pointSpecular[i] * fade, d, s);
    }
    fragColor = vec4(base.rgb * d + s * u_specular, base.a);
#endif
}
)";

glm::vec3 rgb(std::uint32_t c)
{
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f};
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
        array.setIndices(&indices);
    }

    void upload(const SubGeometry& g)
    {
        const std::size_t n = g.vertexCount();
        // Missing or short attribute data reads as zeros rather than past the end.
        const auto fill = [&](gfx::Buffer& buffer, const std::vector<float>& data, std::size_t wanted) {
            if (data.size() == wanted) {
                buffer.setData(data);
            } else {
                buffer.setData(std::vector<float>(wanted, 0.0f));
            }
        };
        fill(positions, g.positions(), n * 3);
        fill(normals, g.normals(), n * 3);
        fill(uvs, g.uvs(), n * 2);
        indices.setData(g.indices());
        count = static_cast<int>(g.indices().size());
        version = g.version();
    }

    gfx::Buffer positions{gfx::BufferKind::Vertex};
    gfx::Buffer normals{gfx::BufferKind::Vertex};
    gfx::Buffer uvs{gfx::BufferKind::Vertex};
    gfx::Buffer indices{gfx::BufferKind::Index};
    gfx::VertexArray array;
    int count = 0;
    std::uint64_t version = 0;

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

}  // namespace

struct Renderer::Uniforms {
    GLint model, viewProjection, normalMatrix, uvTransform, color, texture, alphaThreshold, ambient,
        specular, gloss, cameraPosition, directionalCount, directionalDirection, directionalDiffuse,
        directionalSpecular, pointCount, pointPosition, pointDiffuse, pointSpecular, pointRange;
};

// One build of the shaders with its uniform locations; a build without lights has no light
// uniforms (their locations are -1, which GL ignores).
struct Renderer::Shading {
    gfx::Program program;
    Uniforms u;
    std::uint64_t frame = 0;  // the last render that gave it the frame's uniforms
    // What the program holds already, so runs of like surfaces upload it once (NaN: nothing yet).
    glm::vec4 uvTransform{NAN};
    glm::vec4 color{NAN};
    float alphaThreshold = NAN;
};

struct Renderer::DrawItem {
    glm::mat4 model;
    SubMesh* sub;
    std::shared_ptr<Material> material;
    float depth;  // along the camera's forward axis, for sorting blended surfaces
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
}

bool Renderer::ensurePrograms()
{
    if (shadings_[0]) return true;
    if (tried_) return false;
    tried_ = true;
    // The plainest form is built at once, so a device that can build none says so before
    // anything is drawn; the others are built when a surface first needs them.
    return shading(false, false, false, false) != nullptr;
}

Renderer::Shading* Renderer::shading(bool lit, bool cutout, bool textured, bool tinted)
{
    tinted = tinted && textured;  // without a picture the colour is all there is
    const std::size_t form = (lit ? 1u : 0u) | (cutout ? 2u : 0u) | (textured ? 4u : 0u) | (tinted ? 8u : 0u);
    if (shadings_[form] || failed_[form]) return shadings_[form].get();
    try {
        const std::string head = std::string("#version 300 es\n") + (lit ? "#define LIT\n" : "") +
                                 (cutout ? "#define CUTOUT\n" : "") + (textured ? "#define TEXTURED\n" : "") + (tinted ? "#define TINTED\n" : "");
        gfx::Program program(head + kVertexShader, head + kFragmentShader);
        const auto at = [&](const char* name) { return program.uniformLocation(name); };
        const Uniforms u{at("u_model"), at("u_viewProjection"), at("u_normalMatrix"), at("u_uvTransform"),
                         at("u_color"), at("u_texture"), at("u_alphaThreshold"), at("u_ambient"),
                         at("u_specular"), at("u_gloss"), at("u_cameraPosition"), at("u_directionalCount"),
                         at("u_directionalDirection[0]"), at("u_directionalDiffuse[0]"),
                         at("u_directionalSpecular[0]"), at("u_pointCount"), at("u_pointPosition[0]"),
                         at("u_pointDiffuse[0]"), at("u_pointSpecular[0]"), at("u_pointRange[0]")};
        shadings_[form] = std::make_unique<Shading>(Shading{std::move(program), u});
    } catch (const gfx::GfxError& e) {
        failed_[form] = true;
        error_ = e.what();
        spdlog::error("scene3d: shading program did not build: {}", error_);
    }
    return shadings_[form].get();
}

void Renderer::use(Shading& shading)
{
    if (current_ == &shading) return;
    shading.program.use();
    current_ = &shading;
    if (shading.frame != frame_) {
        shading.frame = frame_;
        glUniform1i(shading.u.texture, 0);
        glUniformMatrix4fv(shading.u.viewProjection, 1, GL_FALSE, glm::value_ptr(frameViewProjection_));
        glUniform3fv(shading.u.cameraPosition, 1, glm::value_ptr(frameCameraPosition_));
    }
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
    const auto collect = [&](auto& self, Node& node, const glm::mat4& parent) -> void {
        if (!node.visible()) return;
        const glm::mat4 model = parent * node.transform();
        if (auto* mesh = dynamic_cast<Mesh*>(&node)) {
            for (auto& sub : mesh->subMeshes()) {
                if (sub.subGeometry()->triangleCount() == 0) continue;
                std::shared_ptr<Material> material = mesh->materialOf(sub);
                if (!material) material = DefaultMaterial::material();
                if (!material->requiresBlending()) {
                    opaque.push_back(DrawItem{model, &sub, std::move(material), 0.0f});
                    continue;
                }
                // Only blended surfaces are sorted, so only they need their depth.
                const glm::vec3 centre(model * glm::vec4(sub.subGeometry()->bounds().center(), 1.0f));
                blended.push_back(DrawItem{model, &sub, std::move(material), glm::dot(centre - cameraPosition, cameraForward)});
            }
        }
        for (const auto& child : node.children()) self(self, *child, model);
    };
    collect(collect, scene, glm::mat4(1.0f));
    std::stable_sort(blended.begin(), blended.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

    device_.setViewport(viewport);
    // Each build gets the frame's uniforms when it is first used in the frame.
    ++frame_;
    frameViewProjection_ = viewProjection;
    frameCameraPosition_ = cameraPosition;
    current_ = nullptr;
    device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::Yes);
    glFrontFace(GL_CW);  // faces wind clockwise as seen from the front
    glActiveTexture(GL_TEXTURE0);

    device_.setBlend(gfx::Blend::Off);
    for (const auto& item : opaque) draw(item);
    // Blended surfaces test depth against the opaque ones but do not hide each other.
    device_.setBlend(gfx::Blend::Alpha);
    device_.setDepth(gfx::DepthTest::LessEqual, gfx::DepthWrite::No);
    for (const auto& item : blended) draw(item);
    // Nothing of the scene is held past the frame.
    opaque.clear();
    blended.clear();

    // Leave the state the 2D layers expect.
    device_.setDepth(gfx::DepthTest::Off, gfx::DepthWrite::Yes);
    device_.setBlend(gfx::Blend::Off);
    device_.setCull(gfx::Cull::None);
    glFrontFace(GL_CCW);
    gfx::VertexArray::unbind();
    glBindSampler(0, 0);
    glUseProgram(0);
    current_ = nullptr;
    device_.resetViewport();
}

void Renderer::draw(const DrawItem& item)
{
    SubGeometry& g = *item.sub->subGeometry();
    auto& slot = slotOf<GeometrySlot>(g.gpuSlot());
    if (slot.version != g.version()) slot.upload(g);

    const Material& m = *item.material;
    const auto& picker = m.lightPicker();
    const bool lit = picker && !picker->lights().empty();
    const std::shared_ptr<Texture> texture = m.texture();
    const glm::vec4 color = m.baseColor();
    Shading* shading = this->shading(lit, m.alphaThreshold() > 0, texture != nullptr, color != glm::vec4(1.0f));
    if (!shading) return;
    use(*shading);
    const Uniforms& u = shading->u;
    glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
    if (lit) {
        // A zero scale leaves no inverse; the plain matrix still points flattened normals the right way.
        const glm::mat3 linear(item.model);
        const glm::mat3 normalMatrix =
            std::fabs(glm::determinant(linear)) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    }
    const glm::vec2 offset = m.animateUVs() ? item.sub->uvOffset() : glm::vec2(0.0f);
    const glm::vec4 uvTransform(item.sub->uvScale(), offset);
    if (uvTransform != shading->uvTransform) {
        shading->uvTransform = uvTransform;
        glUniform4fv(u.uvTransform, 1, glm::value_ptr(uvTransform));
    }
    if (color != shading->color) {
        shading->color = color;
        glUniform4fv(u.color, 1, glm::value_ptr(shading->color));
    }
    if (m.alphaThreshold() != shading->alphaThreshold) {
        shading->alphaThreshold = m.alphaThreshold();
        glUniform1f(u.alphaThreshold, shading->alphaThreshold);
    }

    if (texture) {
        auto& t = slotOf<TextureSlot>(texture->gpuSlot());
        if (t.version != texture->version() || (m.mipmap() && !t.hasMipmaps)) t.upload(*texture, m.mipmap() || t.hasMipmaps);
        t.texture->bind(0);
        glBindSampler(0, sampler(m));
    }

    if (lit) {
        glm::vec3 ambient(0.0f);
        std::vector<glm::vec3> dDir, dDiffuse, dSpecular, pPos, pDiffuse, pSpecular;
        std::vector<glm::vec2> pRange;
        for (const auto& light : picker->lights()) {
            ambient += rgb(light->ambientColor()) * light->ambient();
            const glm::vec3 colour = rgb(light->color());
            if (auto* d = dynamic_cast<const DirectionalLight*>(light.get()); d && dDir.size() < kMaxDirectional) {
                dDir.push_back(d->sceneDirection());
                dDiffuse.push_back(colour * d->diffuse());
                dSpecular.push_back(colour * d->specular());
            } else if (auto* p = dynamic_cast<const PointLight*>(light.get()); p && pPos.size() < kMaxPoint) {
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
    }

    device_.setCull(m.bothSides() ? gfx::Cull::None : gfx::Cull::Back);
    slot.array.bind();
    device_.drawIndexed(gfx::Primitive::Triangles, slot.count, GL_UNSIGNED_INT);
}

}  // namespace torvane::scene3d
