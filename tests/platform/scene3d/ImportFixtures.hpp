/*
 * Builds small model files in memory, so that import tests need no files on disk. The text formats
 * are plain strings, which bytesOf() turns into bytes; the 3DS file is put together from the
 * innermost chunk outwards, since a chunk's length has to be known before it is written. The MD5
 * mesh and animation share joint names and order, so the one can drive the other.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace torvane::testing {

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A unit quad in the XY plane at z = 2 (4 vertices, 2 triangles) and a triangle, in two groups.
inline std::string objQuadAndTriangle()
{
    // OBJ indices start at 1 and run on across groups: the quad uses 1 to 4, so the triangle's
    // vertices are 5 to 7.
    return "o quad\n"
           "v 0 0 2\nv 1 0 2\nv 1 1 2\nv 0 1 2\n"
           "f 1 2 3 4\n"
           "o tri\n"
           "v 5 0 0\nv 6 0 0\nv 5 3 0\n"
           "f 5 6 7\n";
}

// One triangle (0,0,0) (4,0,0) (0,3,0) in a 3DS file: main, editor, object, mesh, vertices, faces.
inline std::vector<std::uint8_t> threeDsTriangle()
{
    std::vector<std::uint8_t> out;
    // The number writers put the low byte first, as 3DS expects on any host.
    auto u16 = [&](std::vector<std::uint8_t>& v, std::uint16_t x) {
        v.push_back(static_cast<std::uint8_t>(x & 0xFF));
        v.push_back(static_cast<std::uint8_t>(x >> 8));
    };
    auto u32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    auto f32 = [&](std::vector<std::uint8_t>& v, float f) {
        std::uint32_t x;
        static_assert(sizeof x == sizeof f);
        std::memcpy(&x, &f, 4);
        u32(v, x);
    };
    auto chunk = [&](std::uint16_t id, const std::vector<std::uint8_t>& body) {
        std::vector<std::uint8_t> c;
        u16(c, id);
        // A chunk's length includes its own header of 6 bytes, a 2-byte id and this 4-byte length.
        // The vertex body has 2 + 9 * 4 = 38 bytes, so its chunk says 44.
        u32(c, static_cast<std::uint32_t>(body.size() + 6));
        c.insert(c.end(), body.begin(), body.end());
        return c;
    };
    std::vector<std::uint8_t> vertices;
    u16(vertices, 3);
    for (float f : {0.f, 0.f, 0.f, 4.f, 0.f, 0.f, 0.f, 3.f, 0.f}) f32(vertices, f);
    std::vector<std::uint8_t> faces;
    u16(faces, 1);
    // Three corner indices, then the face's flags word.
    for (std::uint16_t i : {0, 1, 2, 0}) u16(faces, i);
    std::vector<std::uint8_t> mesh = chunk(0x4110, vertices);
    auto f = chunk(0x4120, faces);
    mesh.insert(mesh.end(), f.begin(), f.end());
    // The object's name ends in a zero byte, and its child chunks follow directly.
    std::vector<std::uint8_t> object = {'t', 'r', 'i', 0};
    auto m = chunk(0x4100, mesh);
    object.insert(object.end(), m.begin(), m.end());
    auto editor = chunk(0x4000, object);
    std::vector<std::uint8_t> version;
    u32(version, 3);
    std::vector<std::uint8_t> main = chunk(0x0002, version);
    auto e = chunk(0x3D3D, editor);
    main.insert(main.end(), e.begin(), e.end());
    out = chunk(0x4D4D, main);
    return out;
}

// Two joints along +Z; vertex 2 hangs on the second joint ("tip"), the others on "root".
inline std::string md5Mesh()
{
    // A vertex names its first weight and how many it uses; a weight names its joint and an offset
    // from it. The vertices therefore land at (0, 0, 0), (10, 0, 0) and, from the tip's own place,
    // (0, 0, 10).
    return "MD5Version 10\n"
           "commandline \"\"\n\n"
           "numJoints 2\nnumMeshes 1\n\n"
           "joints {\n"
           "\t\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n"
           "\t\"tip\"\t0 ( 0 0 10 ) ( 0 0 0 )\n"
           "}\n\n"
           "mesh {\n"
           "\tshader \"skin\"\n"
           "\tnumverts 3\n"
           "\tvert 0 ( 0 0 ) 0 1\n"
           "\tvert 1 ( 1 0 ) 1 1\n"
           "\tvert 2 ( 0 1 ) 2 1\n"
           "\tnumtris 1\n"
           "\ttri 0 0 2 1\n"
           "\tnumweights 3\n"
           "\tweight 0 0 1.0 ( 0 0 0 )\n"
           "\tweight 1 0 1.0 ( 10 0 0 )\n"
           "\tweight 2 1 1.0 ( 0 0 0 )\n"
           "}\n";
}

// One second, 2 frames at 1 frame a second: "tip" travels from its bind place by 10 along X.
inline std::string md5Anim()
{
    // The flag 1 on "tip" says that only its X comes from the frame data, starting at value 0; Y
    // and Z stay as in the base frame. It moves from (0, 0, 10) to (10, 0, 10).
    return "MD5Version 10\n"
           "commandline \"\"\n\n"
           "numFrames 2\nnumJoints 2\nframeRate 1\nnumAnimatedComponents 1\n\n"
           "hierarchy {\n"
           "\t\"root\"\t-1 0 0\n"
           "\t\"tip\"\t0 1 0\n"
           "}\n\n"
           "bounds {\n"
           "\t( 0 0 0 ) ( 20 10 10 )\n"
           "\t( 0 0 0 ) ( 20 10 10 )\n"
           "}\n\n"
           "baseframe {\n"
           "\t( 0 0 0 ) ( 0 0 0 )\n"
           "\t( 0 0 10 ) ( 0 0 0 )\n"
           "}\n\n"
           "frame 0 {\n\t0\n}\n\n"
           "frame 1 {\n\t10\n}\n";
}

}  // namespace torvane::testing
