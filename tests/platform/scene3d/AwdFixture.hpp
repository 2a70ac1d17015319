#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lzma.h>

namespace torvane::testing {

// Writes small .awd 2.1 files (narrow numbers, no compression) block by block, so tests build
// exactly the file, or the damage, they need.
class AwdFixture {
public:
    using Bytes = std::vector<std::uint8_t>;

    static void u8(Bytes& b, std::uint8_t v) { b.push_back(v); }
    static void u16(Bytes& b, std::uint16_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void u32(Bytes& b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void f32(Bytes& b, float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(b, bits);
    }
    static void str(Bytes& b, const std::string& s)
    {
        u16(b, static_cast<std::uint16_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    static void emptyList(Bytes& b) { u32(b, 0); }
    // Xx Xy Xz Yx Yy Yz Zx Zy Zz Tx Ty Tz: the identity moved by (tx, ty, tz).
    static void matrix(Bytes& b, float tx = 0, float ty = 0, float tz = 0)
    {
        for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, tx, ty, tz}) f32(b, v);
    }
    static void stream(Bytes& b, std::uint8_t type, std::uint8_t dataType, const Bytes& data)
    {
        u8(b, type);
        u8(b, dataType);
        u32(b, static_cast<std::uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }
    static Bytes floats(const std::vector<float>& values)
    {
        Bytes b;
        for (float v : values) f32(b, v);
        return b;
    }
    static Bytes shorts(const std::vector<std::uint16_t>& values)
    {
        Bytes b;
        for (auto v : values) u16(b, v);
        return b;
    }

    void block(std::uint32_t id, std::uint8_t type, const Bytes& body)
    {
        u32(body_, id);
        u8(body_, 0);
        u8(body_, type);
        u8(body_, 0);
        u32(body_, static_cast<std::uint32_t>(body.size()));
        body_.insert(body_.end(), body.begin(), body.end());
    }

    // One sub-geometry; joints and weights are one per vertex when given.
    struct Sub {
        std::vector<float> positions;
        std::vector<std::uint16_t> indices;
        std::vector<std::uint16_t> joints;
        std::vector<float> weights;
    };
    static Bytes geometry(const std::string& name, const std::vector<Sub>& subs, std::uint16_t claimedSubs = 0)
    {
        Bytes b;
        str(b, name);
        u16(b, claimedSubs ? claimedSubs : static_cast<std::uint16_t>(subs.size()));
        emptyList(b);
        for (const Sub& s : subs) {
            Bytes streams;
            stream(streams, 1, 7, floats(s.positions));
            stream(streams, 2, 5, shorts(s.indices));
            if (!s.joints.empty()) stream(streams, 6, 5, shorts(s.joints));
            if (!s.weights.empty()) stream(streams, 7, 7, floats(s.weights));
            u32(b, static_cast<std::uint32_t>(streams.size()));
            emptyList(b);
            b.insert(b.end(), streams.begin(), streams.end());
            emptyList(b);
        }
        emptyList(b);
        return b;
    }
    static Bytes container(std::uint32_t parent, const std::string& name, float tx = 0, float ty = 0, float tz = 0)
    {
        Bytes b;
        u32(b, parent);
        matrix(b, tx, ty, tz);
        str(b, name);
        emptyList(b);
        emptyList(b);
        return b;
    }
    static Bytes mesh(std::uint32_t parent, const std::string& name, std::uint32_t geometry,
                      const std::vector<std::uint32_t>& materials, float tx = 0, float ty = 0, float tz = 0)
    {
        Bytes b;
        u32(b, parent);
        matrix(b, tx, ty, tz);
        str(b, name);
        u32(b, geometry);
        u16(b, static_cast<std::uint16_t>(materials.size()));
        for (auto m : materials) u32(b, m);
        emptyList(b);
        emptyList(b);
        return b;
    }
    static Bytes colorMaterial(const std::string& name, std::uint32_t rgb)
    {
        Bytes b;
        str(b, name);
        u8(b, 1);
        u8(b, 0);
        Bytes props;
        u16(props, 1);
        u32(props, 4);
        u32(props, rgb);
        u32(b, static_cast<std::uint32_t>(props.size()));
        b.insert(b.end(), props.begin(), props.end());
        emptyList(b);
        return b;
    }
    // A texture kept in a file beside the model (storage 0), named by its path.
    static Bytes externalTexture(const std::string& name, const std::string& path)
    {
        Bytes b;
        str(b, name);
        u8(b, 0);
        u32(b, static_cast<std::uint32_t>(path.size()));
        b.insert(b.end(), path.begin(), path.end());
        emptyList(b);
        emptyList(b);
        return b;
    }
    static Bytes textureMaterial(const std::string& name, std::uint32_t texture)
    {
        Bytes b;
        str(b, name);
        u8(b, 2);
        u8(b, 0);
        Bytes props;
        u16(props, 2);
        u32(props, 4);
        u32(props, texture);
        u32(b, static_cast<std::uint32_t>(props.size()));
        b.insert(b.end(), props.begin(), props.end());
        emptyList(b);
        return b;
    }
    // Joints as (name, parent id): ids run from 1; inverse bind matrices are the identity.
    static Bytes skeleton(const std::vector<std::pair<std::string, std::uint16_t>>& joints)
    {
        Bytes b;
        str(b, "skeleton");
        u16(b, static_cast<std::uint16_t>(joints.size()));
        emptyList(b);
        for (std::size_t i = 0; i < joints.size(); ++i) {
            u16(b, static_cast<std::uint16_t>(i + 1));
            u16(b, joints[i].second);
            str(b, joints[i].first);
            matrix(b);
            emptyList(b);
            emptyList(b);
        }
        emptyList(b);
        return b;
    }
    // One translation per joint.
    static Bytes pose(const std::vector<std::vector<float>>& translations)
    {
        Bytes b;
        str(b, "pose");
        u16(b, static_cast<std::uint16_t>(translations.size()));
        emptyList(b);
        for (const auto& t : translations) {
            u8(b, 1);
            matrix(b, t[0], t[1], t[2]);
        }
        emptyList(b);
        return b;
    }
    static Bytes clip(const std::string& name, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& frames)
    {
        Bytes b;
        str(b, name);
        u16(b, static_cast<std::uint16_t>(frames.size()));
        emptyList(b);
        for (const auto& [pose, duration] : frames) {
            u32(b, pose);
            u16(b, duration);
        }
        emptyList(b);
        return b;
    }

    static Bytes animationSet(const std::string& name, const std::vector<std::uint32_t>& clips)
    {
        Bytes b;
        str(b, name);
        u16(b, static_cast<std::uint16_t>(clips.size()));
        emptyList(b);
        for (auto c : clips) u32(b, c);
        emptyList(b);
        return b;
    }
    // A skeleton animator (type 1) over a skeleton and an animation set, driving the meshes.
    static Bytes animator(const std::string& name, std::uint32_t skeleton, std::uint32_t set,
                          const std::vector<std::uint32_t>& meshes)
    {
        Bytes b;
        str(b, name);
        u16(b, 1);
        Bytes props;
        u16(props, 1);
        u32(props, 4);
        u32(props, skeleton);
        u32(b, static_cast<std::uint32_t>(props.size()));
        b.insert(b.end(), props.begin(), props.end());
        u32(b, set);
        u16(b, static_cast<std::uint16_t>(meshes.size()));
        for (auto m : meshes) u32(b, m);
        u16(b, 0);
        u8(b, 0);
        emptyList(b);
        emptyList(b);
        return b;
    }

    // Two skinned triangles, each on a skeleton of its own with an animator of its own: "lift"
    // raises the left one (x -10..-6) by 10 after 500 ms, "slide" moves the right one (x 6..10)
    // right by 10. The file's last skeleton belongs to the right one.
    static AwdFixture twoAnimators()
    {
        AwdFixture f;
        f.block(1, 81, colorMaterial("red", 0xFF0000));
        f.block(2, 1, geometry("left", {{{-10, 0, 0, -6, 0, 0, -10, 3, 0}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}}}));
        f.block(3, 1, geometry("right", {{{6, 0, 0, 10, 0, 0, 6, 3, 0}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}}}));
        f.block(4, 23, mesh(0, "leftTri", 2, {1}));
        f.block(5, 23, mesh(0, "rightTri", 3, {1}));
        f.block(6, 101, skeleton({{"leftRoot", 0}}));
        f.block(7, 101, skeleton({{"rightRoot", 0}}));
        f.block(8, 102, pose({{0, 0, 0}}));
        f.block(9, 102, pose({{0, 10, 0}}));
        f.block(10, 102, pose({{10, 0, 0}}));
        f.block(11, 103, clip("lift", {{8, 500}, {9, 500}}));
        f.block(12, 103, clip("slide", {{8, 500}, {10, 500}}));
        f.block(13, 113, animationSet("leftSet", {11}));
        f.block(14, 113, animationSet("rightSet", {12}));
        f.block(15, 122, animator("leftAnimator", 6, 13, {4}));
        f.block(16, 122, animator("rightAnimator", 7, 14, {5}));
        return f;
    }

    // A whole file with its body compressed by liblzma's own LZMA-alone encoder (properties, an
    // 8-byte size, the stream); `shortSize` rewrites it to the 4-byte size layout.
    static Bytes lzma(const Bytes& plain, bool shortSize = false)
    {
        const Bytes body(plain.begin() + 12, plain.end());
        lzma_options_lzma options;
        EXPECT_FALSE(lzma_lzma_preset(&options, 6));
        lzma_stream z = LZMA_STREAM_INIT;
        EXPECT_EQ(lzma_alone_encoder(&z, &options), LZMA_OK);
        Bytes packed(body.size() + 1024);
        z.next_in = body.data();
        z.avail_in = body.size();
        z.next_out = packed.data();
        z.avail_out = packed.size();
        EXPECT_EQ(lzma_code(&z, LZMA_FINISH), LZMA_STREAM_END);
        packed.resize(packed.size() - z.avail_out);
        lzma_end(&z);
        // The encoder leaves the size unknown; state it as writers do.
        const std::uint64_t size = body.size();
        for (int i = 0; i < 8; ++i) packed[5 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        if (shortSize) packed.erase(packed.begin() + 9, packed.begin() + 13);
        Bytes file(plain.begin(), plain.begin() + 12);
        file[7] = 2;
        const auto n = static_cast<std::uint32_t>(packed.size());
        for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        file.insert(file.end(), packed.begin(), packed.end());
        return file;
    }

    Bytes file() const
    {
        Bytes b = {'A', 'W', 'D', 2, 1};
        u16(b, 0);
        u8(b, 0);
        u32(b, static_cast<std::uint32_t>(body_.size()));
        b.insert(b.end(), body_.begin(), body_.end());
        return b;
    }

    // A triangle (0,0,0) (4,0,0) (0,3,0) in a red material, skinned to the one joint "root"; the
    // clip "wave" holds the root still for 500 ms, then at y + 10 for 500 ms.
    static AwdFixture skinnedTriangle()
    {
        AwdFixture f;
        f.block(1, 81, colorMaterial("red", 0xFF0000));
        f.block(2, 1, geometry("triangle", {{{0, 0, 0, 4, 0, 0, 0, 3, 0}, {0, 1, 2}, {0, 0, 0}, {1, 1, 1}}}));
        f.block(3, 23, mesh(0, "tri", 2, {1}));
        f.block(4, 101, skeleton({{"root", 0}}));
        f.block(5, 102, pose({{0, 0, 0}}));
        f.block(6, 102, pose({{0, 10, 0}}));
        f.block(7, 103, clip("wave", {{5, 500}, {6, 500}}));
        return f;
    }

    Bytes body_;
};

}  // namespace torvane::testing
