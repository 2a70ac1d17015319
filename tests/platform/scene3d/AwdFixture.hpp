#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
