/*
 * Supplies GLSL ES 3.00 source for the three kinds of program the renderer draws with: surfaces,
 * depth only for shadow maps, and the sky box. The surface and depth stages are stored without a
 * version line or macros, so a head built here must go in front of them; the sky stages are
 * complete as they stand. Surface features are bits that become macros, and a second block derives
 * from these which values travel from the vertex stage to the fragment stage. The depth program's
 * output comes back as the map that the surface fragment stage compares against.
 */
#include "platform/scene3d/RendererShaders.hpp"

#include <string>

#include "platform/scene3d/import/SkinnedMesh.hpp"

namespace torvane::scene3d {

// The GLSL below is string text and cannot read the C++ constant, so 48 is written twice and this
// stops the build when the two drift apart. Raising it costs uniform space: 48 matrices take 192
// vectors of the 256 that OpenGL ES 3.0 guarantees a vertex stage. In the skinning code a vertex
// whose four weights are all zero keeps its unskinned position and normal. The weights are not
// rescaled, so they must already add up to 1.
static_assert(SkinnedMesh::kMaxGpuJoints == 48, "MAX_JOINTS in the skinning code below");

// Shared by the surface and depth programs, so a skinned caster's shadow matches what is drawn.
#define TORVANE_SKINNING                                                          \
    "#ifdef SKINNED\n"                                                            \
    "const int MAX_JOINTS = 48;\n"                                                \
    "layout(location = 4) in vec4 a_joints;\n"                                    \
    "layout(location = 5) in vec4 a_weights;\n"                                   \
    "uniform mat4 u_joints[MAX_JOINTS];\n"                                        \
    "void skin(inout vec4 position, inout vec3 normal) {\n"                       \
    "    mat4 m = mat4(0.0);\n"                                                   \
    "    float total = 0.0;\n"                                                    \
    "    for (int k = 0; k < 4; ++k) {\n"                                         \
    "        float w = a_weights[k];\n"                                           \
    "        if (w > 0.0) { m += w * u_joints[int(a_joints[k])]; total += w; }\n" \
    "    }\n"                                                                     \
    "    if (total <= 0.0) return;\n"                                             \
    "    position = vec4((m * position).xyz, 1.0);\n"                             \
    "    normal = mat3(m) * normal;\n"                                            \
    "}\n"                                                                         \
    "#else\n"                                                                     \
    "void skin(inout vec4 position, inout vec3 normal) {}\n"                      \
    "#endif\n"

namespace {

// Ties one feature bit to the macro the shader text tests. surfaceHead unpacks the fields by
// position, so their order matters.
struct FeatureName {
    std::uint32_t feature;
    // The bare macro name; surfaceHead adds the directive before it and the line break after it.
    const char* define;
};

// A feature bit missing from this table yields no macro, so its shader code is silently left out.
// Row order is free, because the macros are tested only after all of them are defined. Some rows
// act only beside another: LIGHT_MAP_ADD chooses adding over multiplying inside LIGHT_MAP, and
// TINTED multiplies a picture by u_color, which is already the whole base colour when there is no
// picture.
constexpr FeatureName kFeatureNames[] = {
    {RendererShaders::Lit, "LIT"},
    {RendererShaders::Textured, "TEXTURED"},
    {RendererShaders::Tinted, "TINTED"},
    {RendererShaders::Cutout, "CUTOUT"},
    {RendererShaders::Skinned, "SKINNED"},
    {RendererShaders::Fog, "FOG"},
    {RendererShaders::EnvMap, "ENV_MAP"},
    {RendererShaders::LightMap, "LIGHT_MAP"},
    {RendererShaders::LightMapAdd, "LIGHT_MAP_ADD"},
    {RendererShaders::LightMapUv2, "LIGHT_MAP_UV2"},
    {RendererShaders::NormalMap, "NORMAL_MAP"},
    {RendererShaders::SpecularMap, "SPECULAR_MAP"},
    {RendererShaders::Shadow, "SHADOW"},
    {RendererShaders::Splat, "SPLAT"},
    {RendererShaders::Water, "WATER"},
    {RendererShaders::Instanced, "INSTANCED"},
};

// What the features need between the two stages: the scene position for lights, fog and
// reflections; the normal for lights and reflections; the UVs for any picture read through them.
const char* const kDerived = R"(#if defined(LIT) || defined(FOG) || defined(ENV_MAP)
#define SCENE_POSITION
#endif
#if defined(LIT) || defined(ENV_MAP)
#define NORMAL
#endif
#if defined(TEXTURED) || defined(NORMAL_MAP) || defined(SPECULAR_MAP) || (defined(LIGHT_MAP) && !defined(LIGHT_MAP_UV2)) || defined(WATER)
#define UV
#endif
#if defined(SPLAT) && !defined(TEXTURED)
#error terrain layers lie over a picture
#endif
#if defined(WATER) && !defined(LIT)
#error water ripples are drawn by lit forms only
#endif
#if defined(SHADOW) && !defined(SCENE_POSITION)
#error shadows are drawn by lit forms only
#endif
)";

}  // namespace

// Both surface stages need the same head, since the outputs of one and the inputs of the other
// hang on the same macros and must match for the program to link. For example, Lit with Textured
// defines LIT and TEXTURED, from which the derived block adds SCENE_POSITION, NORMAL and UV.
std::string RendererShaders::surfaceHead(std::uint32_t features)
{
    // GLSL ES accepts the version directive only at the very start of the source, so everything
    // else is appended after it.
    std::string head = "#version 300 es\n";
    for (const auto& [feature, define] : kFeatureNames)
        if (features & feature) head += std::string("#define ") + define + "\n";
    // The filter is a two-bit number, not a flag, so it is shifted down and written as a value
    // from 0 to 3. It sets the cost per pixel: 0 reads the map once, 1 eight times, 2 four times,
    // and 3 takes nine bilinear samples of four reads, 36 in all. The bilinear forms blend the
    // results of the depth comparisons, not the depths, which would invent surfaces between a
    // caster and what lies behind it.
    if (features & Shadow)
        head += "#define SHADOW_FILTER " + std::to_string((features >> kShadowFilterShift) & 3u) + "\n";
    // The derived block has to come last because it tests the macros defined above. Its #error
    // lines make a combination such as SPLAT without TEXTURED fail to compile.
    return head + kDerived;
}

// SKINNED is the only macro the depth stages test, so two heads cover their forms and the derived
// block is not needed.
std::string RendererShaders::depthHead(bool skinned)
{
    return skinned ? "#version 300 es\n#define SKINNED\n" : "#version 300 es\n";
}

// Skinning comes first, in model space, then the model matrix gives the scene position that the
// lights, the shadow matrix and the camera share. In the instanced form the matrices are vertex
// attributes: a_model fills locations 6 to 9 and a_normalMatrix 10 to 12, one per column, so
// neither range can be reused. Joints and the UV transform stay uniforms, hence common to all
// instances of a draw. UVs are scaled, then shifted: with (2, 2, 0.5, 0), a u of 0.25 becomes 1.0.
const char* const RendererShaders::surfaceVertex =
    "layout(location = 0) in vec3 a_position;\n"
    "layout(location = 1) in vec3 a_normal;\n"
    "layout(location = 2) in vec2 a_uv;\n"
    "layout(location = 3) in vec2 a_uv2;\n" TORVANE_SKINNING
    R"(
#ifdef INSTANCED
layout(location = 6) in mat4 a_model;
#define MODEL a_model
#else
uniform mat4 u_model;
#define MODEL u_model
#endif
uniform mat4 u_viewProjection;
#ifdef SCENE_POSITION
out vec3 v_scenePosition;
#endif
#ifdef NORMAL
#ifdef INSTANCED
layout(location = 10) in mat3 a_normalMatrix;
#define NORMAL_MATRIX a_normalMatrix
#else
uniform mat3 u_normalMatrix;
#define NORMAL_MATRIX u_normalMatrix
#endif
out vec3 v_normal;
#endif
#ifdef UV
uniform vec4 u_uvTransform;
out vec2 v_uv;
#endif
#ifdef LIGHT_MAP_UV2
out vec2 v_uv2;
#endif
#ifdef SHADOW
uniform mat4 u_shadowMatrix;
out vec4 v_shadowPosition;
#endif
void main() {
    vec4 position = vec4(a_position, 1.0);
    vec3 normal = a_normal;
    skin(position, normal);
    vec4 p = MODEL * position;
#ifdef SCENE_POSITION
    v_scenePosition = p.xyz;
#endif
#ifdef NORMAL
    v_normal = NORMAL_MATRIX * normal;
#endif
#ifdef UV
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
#endif
#ifdef LIGHT_MAP_UV2
    v_uv2 = a_uv2;
#endif
#ifdef SHADOW
    v_shadowPosition = u_shadowMatrix * p;
#endif
    gl_Position = u_viewProjection * p;
}
)";

// The order matters: the cutout tests tinted alpha, the light map changes the base colour before
// lighting, and reflection and fog mix in last. Only the light numbered u_shadowLight is shaded,
// point light 1 being 4 + 1 = 5; ambient never is. Points outside the shadow map count as lit.
// With u_shadowFade at 100, shadows are full up to 90, half gone at 95 and absent from 100. A
// point light with range (10, 30) is at half strength at distance 20.
const char* const RendererShaders::surfaceFragment = R"(
precision highp float;
const int MAX_DIRECTIONAL = 4;
const int MAX_POINT = 4;
uniform vec4 u_color;
#ifdef SCENE_POSITION
in vec3 v_scenePosition;
uniform vec3 u_cameraPosition;
#endif
#ifdef NORMAL
in vec3 v_normal;
#endif
#ifdef UV
in vec2 v_uv;
#endif
#ifdef LIGHT_MAP_UV2
in vec2 v_uv2;
#endif
#ifdef TEXTURED
uniform sampler2D u_texture;
#endif
#ifdef CUTOUT
uniform float u_alphaThreshold;
#endif
#ifdef LIT
uniform vec3 u_ambient;
uniform float u_specular;
uniform float u_gloss;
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
#ifdef NORMAL_MAP
uniform sampler2D u_normalMap;
#endif
#ifdef SPECULAR_MAP
uniform sampler2D u_specularMap;
#endif
#ifdef LIGHT_MAP
uniform sampler2D u_lightMap;
#endif
#ifdef SPLAT
uniform sampler2D u_splatLayer0;
uniform sampler2D u_splatLayer1;
uniform sampler2D u_splatLayer2;
uniform sampler2D u_splatBlend;
uniform vec4 u_splatTiles;           // the picture's tiles, then each layer's
#endif
#ifdef WATER
uniform sampler2D u_waterNormals0;
uniform sampler2D u_waterNormals1;
uniform vec4 u_waterOffsets;         // the first layer's UV offset, then the second's
uniform float u_fresnel;             // highlight strength head on; 1: the same at every angle
#endif
#ifdef ENV_MAP
uniform float u_envAlpha;
uniform samplerCube u_envMap;
#endif
#ifdef SHADOW
in vec4 v_shadowPosition;
uniform int u_shadowLight;           // directional i, or MAX_DIRECTIONAL + point i
uniform sampler2D u_shadowMap;
uniform vec2 u_shadowTexel;
uniform float u_shadowAlpha;
uniform float u_shadowEpsilon;
uniform float u_shadowFade;          // near shadows: none beyond this distance from the camera
#endif
#ifdef FOG
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
#endif
out vec4 fragColor;

#ifdef SHADOW
float litAt(vec2 uv, float depth) {
    return texture(u_shadowMap, uv).r + u_shadowEpsilon < depth ? 0.0 : 1.0;
}

float litBilinear(vec2 uv, float depth) {
    vec2 t = uv / u_shadowTexel - 0.5;
    vec2 f = fract(t);
    vec2 c = (floor(t) + 0.5) * u_shadowTexel;
    float a = litAt(c, depth);
    float b = litAt(c + vec2(u_shadowTexel.x, 0.0), depth);
    float d = litAt(c + vec2(0.0, u_shadowTexel.y), depth);
    float e = litAt(c + u_shadowTexel, depth);
    return mix(mix(a, b, f.x), mix(d, e, f.x), f.y);
}

const vec2 DISC[8] = vec2[8](vec2(-0.94, -0.40), vec2(0.95, -0.77), vec2(-0.09, -0.93), vec2(0.34, 0.29),
                             vec2(-0.92, 0.46), vec2(0.54, 0.87), vec2(-0.38, 0.95), vec2(0.79, -0.06));

// SHADOW_FILTER: 0 hard, 1 soft, 2 filtered, 3 triple filtered.
float shadowFactor() {
    vec3 p = v_shadowPosition.xyz / v_shadowPosition.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float lit = 0.0;
#if SHADOW_FILTER == 0
    lit = litAt(p.xy, p.z);
#elif SHADOW_FILTER == 1
    for (int i = 0; i < 8; ++i) lit += litAt(p.xy + DISC[i] * 1.5 * u_shadowTexel, p.z);
    lit /= 8.0;
#elif SHADOW_FILTER == 2
    lit = litBilinear(p.xy, p.z);
#else
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) lit += litBilinear(p.xy + vec2(x, y) * u_shadowTexel, p.z);
    lit /= 9.0;
#endif
    if (u_shadowFade > 0.0) {
        float d = length(v_scenePosition - u_cameraPosition);
        lit = mix(lit, 1.0, clamp((d - 0.9 * u_shadowFade) / (0.1 * u_shadowFade), 0.0, 1.0));
    }
    return mix(u_shadowAlpha, 1.0, lit);
}
#endif

#if defined(NORMAL_MAP) || defined(WATER)
// Tangent frame from screen derivatives, so normal maps need no tangents in the geometry. `n` is
// the map's normal, blue out of the surface.
vec3 mappedNormal(vec3 N, vec3 n) {
    vec3 dp1 = dFdx(v_scenePosition);
    vec3 dp2 = dFdy(v_scenePosition);
    vec2 duv1 = dFdx(v_uv);
    vec2 duv2 = dFdy(v_uv);
    vec3 dp2perp = cross(dp2, N);
    vec3 dp1perp = cross(N, dp1);
    vec3 T = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 B = dp2perp * duv1.y + dp1perp * duv2.y;
    float m = max(dot(T, T), dot(B, B));
    if (m <= 0.0) return N;
    float s = inversesqrt(m);
    return normalize(mat3(T * s, B * s, N) * n);
}
#endif

#ifdef LIT
void addLight(vec3 N, vec3 V, vec3 L, vec3 diffuse, vec3 specular, float shade, inout vec3 d, inout vec3 s) {
    float lambert = max(dot(N, L), 0.0);
    d += lambert * diffuse * shade;
    if (lambert > 0.0) s += pow(max(dot(N, normalize(L + V)), 0.0), u_gloss) * specular * shade;
}
#endif

void main() {
#ifdef TEXTURED
#ifdef SPLAT
    // Each layer repeats at its own tiles and is filtered through its own mipmaps; the blend
    // picture spans the whole terrain once.
    vec4 base = vec4(texture(u_texture, v_uv * u_splatTiles.x).rgb, 1.0);
    vec3 weights = texture(u_splatBlend, v_uv).rgb;
    base.rgb = mix(base.rgb, texture(u_splatLayer0, v_uv * u_splatTiles.y).rgb, weights.r);
    base.rgb = mix(base.rgb, texture(u_splatLayer1, v_uv * u_splatTiles.z).rgb, weights.g);
    base.rgb = mix(base.rgb, texture(u_splatLayer2, v_uv * u_splatTiles.w).rgb, weights.b);
#else
    vec4 base = texture(u_texture, v_uv);
#endif
#ifdef TINTED
    base *= u_color;
#endif
#else
    vec4 base = u_color;
#endif
#ifdef CUTOUT
    if (base.a < u_alphaThreshold) discard;
#endif
#ifdef LIGHT_MAP
#ifdef LIGHT_MAP_UV2
    vec3 baked = texture(u_lightMap, v_uv2).rgb;
#else
    vec3 baked = texture(u_lightMap, v_uv).rgb;
#endif
#ifdef LIGHT_MAP_ADD
    base.rgb = min(base.rgb + baked, 1.0);
#else
    base.rgb *= baked;
#endif
#endif
    vec3 colour = base.rgb;
#ifdef NORMAL
    vec3 N = normalize(v_normal);
    if (!gl_FrontFacing) N = -N;
    vec3 V = normalize(u_cameraPosition - v_scenePosition);
#endif
#ifdef LIT
#ifdef NORMAL_MAP
    N = mappedNormal(N, texture(u_normalMap, v_uv).xyz * 2.0 - 1.0);
#endif
#ifdef WATER
    vec3 ripple = texture(u_waterNormals0, v_uv + u_waterOffsets.xy).xyz * 2.0 - 1.0;
    ripple += texture(u_waterNormals1, v_uv + u_waterOffsets.zw).xyz * 2.0 - 1.0;
    N = mappedNormal(N, normalize(ripple));
#endif
#ifdef SHADOW
    float shadow = shadowFactor();
#define SHADE(index) ((index) == u_shadowLight ? shadow : 1.0)
#else
#define SHADE(index) 1.0
#endif
    vec3 d = u_ambient;
    vec3 s = vec3(0.0);
    for (int i = 0; i < MAX_DIRECTIONAL; ++i) {
        if (i >= u_directionalCount) break;
        addLight(N, V, -u_directionalDirection[i], u_directionalDiffuse[i], u_directionalSpecular[i], SHADE(i), d, s);
    }
    for (int i = 0; i < MAX_POINT; ++i) {
        if (i >= u_pointCount) break;
        vec3 toLight = u_pointPosition[i] - v_scenePosition;
        float dist = length(toLight);
        float fade = 1.0 - clamp((dist - u_pointRange[i].x) / (u_pointRange[i].y - u_pointRange[i].x), 0.0, 1.0);
        if (dist > 0.0)
            addLight(N, V, toLight / dist, u_pointDiffuse[i] * fade, u_pointSpecular[i] * fade,
                     SHADE(MAX_DIRECTIONAL + i), d, s);
    }
    float strength = u_specular;
#ifdef SPECULAR_MAP
    strength *= texture(u_specularMap, v_uv).r;
#endif
#ifdef WATER
    float facing = 1.0 - max(dot(N, V), 0.0);
    strength *= u_fresnel + (1.0 - u_fresnel) * facing * facing * facing * facing * facing;
#endif
    // Light may add up past white (a point light's ambient of 75): what is mixed in after
    // starts from the colour the screen can show.
    colour = clamp(base.rgb * d + s * strength, 0.0, 1.0);
#endif
#ifdef ENV_MAP
    colour = mix(colour, texture(u_envMap, reflect(-V, N)).rgb, u_envAlpha);
#endif
#ifdef FOG
    float f = clamp((length(v_scenePosition - u_cameraPosition) - u_fogRange.x) /
                    max(u_fogRange.y - u_fogRange.x, 1e-6), 0.0, 1.0);
    colour = mix(colour, u_fogColor, f);
#endif
    fragColor = vec4(colour, base.a);
}
)";

// Attribute locations match the surface program's, so the same vertex layout serves both. The
// normal is read only because skin() takes one; nothing is passed on. No UVs or pictures reach
// this program, so a caster drawn with it fills its whole triangles in the map, cutout or not.
const char* const RendererShaders::depthVertex =
    "layout(location = 0) in vec3 a_position;\n"
    "layout(location = 1) in vec3 a_normal;\n" TORVANE_SKINNING
    R"(
uniform mat4 u_model;
uniform mat4 u_viewProjection;
void main() {
    vec4 position = vec4(a_position, 1.0);
    vec3 normal = a_normal;
    skin(position, normal);
    gl_Position = u_viewProjection * (u_model * position);
}
)";

// The body is empty because depth is written without any help from the shader, but OpenGL ES still
// requires a fragment stage to link a program.
const char* const RendererShaders::depthFragment = R"(
precision mediump float;
void main() {}
)";

// Directions only (w = 0), so the box never comes nearer; depth is kept just inside the far plane.
const char* const RendererShaders::skyVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
uniform mat4 u_rotationProjection;
out vec3 v_direction;
void main() {
    v_direction = a_position;
    vec4 p = u_rotationProjection * vec4(a_position, 0.0);
    gl_Position = vec4(p.xy, p.w * 0.99999, p.w);
}
)";

// The direction needs no normalising, as a cube map lookup ignores its length. It is the box's own
// unrotated position, so turning the view is left to the matrix in the vertex stage.
const char* const RendererShaders::skyFragment = R"(#version 300 es
precision highp float;
in vec3 v_direction;
uniform samplerCube u_sky;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(u_sky, v_direction).rgb, 1.0);
}
)";

#undef TORVANE_SKINNING

}  // namespace torvane::scene3d
