/*
 * Turns the bytes of an .awd file into a model of nodes, materials, skeletons and animations. The
 * reader checks the file header, unpacks the body if it is compressed, and gives it to a parser
 * that walks the blocks. Blocks become records keyed by id, and once the walk is over the parser
 * links these into scene objects. Damage to the structure throws ImportError, while a missing
 * reference or an undecodable picture is logged and replaced or dropped. Everything read is
 * bounded by a window, and unpacked data by a cap.
 */
#include "platform/scene3d/import/AwdReader.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <glm/geometric.hpp>
#include <lzma.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <spdlog/spdlog.h>
#include <zlib.h>

#include "platform/raster/PictureCodec.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/Texture.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "platform/scene3d/import/ImportError.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

namespace torvane::scene3d {

namespace {

// Three signature bytes, major and minor version, two flag bytes, the compression byte and a
// four-byte body length: 3 + 1 + 1 + 2 + 1 + 4 = 12.
constexpr std::size_t kHeaderBytes = 12;
// Id, namespace, type, flags and length: 4 + 1 + 1 + 1 + 4 = 11.
constexpr std::size_t kBlockHeaderBytes = 11;
// Limits what a file may state per vertex; fillSkin later keeps no more than
// SkinnedMesh::kInfluences of them.
constexpr std::size_t kMaxJointsPerVertex = 8;

// The values are the type byte of a block header. A type that is not listed is stepped over by its
// length.
enum BlockType : std::uint8_t {
    kGeometry = 1,
    kContainer = 22,
    kMesh = 23,
    kMaterial = 81,
    kTexture = 82,
    kSkeleton = 101,
    kPose = 102,
    kClip = 103,
    kAnimationSet = 113,
    kAnimator = 122,
};

// A window [pos, end) over the file's bytes; every read checks that it stays inside.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, const char* what)
        : bytes_(bytes), pos_(begin), end_(end), what_(what)
    {}

    std::size_t pos() const { return pos_; }
    std::size_t end() const { return end_; }
    // Cannot wrap around, because take, seek and sub all keep pos_ at or below end_.
    std::size_t remaining() const { return end_ - pos_; }

    // Compares n with what is left instead of adding it to pos_, so a huge n from the file cannot
    // overflow the check.
    void need(std::size_t n) const
    {
        if (n > remaining()) throw ImportError(std::string(what_) + " runs past its end");
    }
    // The result is a view into the file's bytes, not a copy, so it is valid just as long as they
    // are.
    std::span<const std::uint8_t> take(std::size_t n)
    {
        need(n);
        auto out = bytes_.subspan(pos_, n);
        pos_ += n;
        return out;
    }
    void skip(std::size_t n) { take(n); }
    // The position is absolute within the underlying bytes, not relative to this window, and may
    // lie before the current one. Going to end_ itself is allowed and leaves nothing to read.
    void seek(std::size_t at)
    {
        if (at > end_) throw ImportError(std::string(what_) + " runs past its end");
        pos_ = at;
    }
    // The next n bytes as a window of their own, stepped over here.
    Cursor sub(std::size_t n, const char* what)
    {
        need(n);
        Cursor inner(bytes_, pos_, pos_ + n, what);
        pos_ += n;
        return inner;
    }

    std::uint8_t u8() { return take(1)[0]; }
    std::uint16_t u16()
    {
        auto b = take(2);
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t u32()
    {
        auto b = take(4);
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
               (std::uint32_t(b[3]) << 24);
    }
    // Widened to double so that num() has one result type for both widths.
    double f32()
    {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    double f64()
    {
        // The low half is read in a statement of its own, because two u32() calls in one
        // expression would have no fixed order.
        const std::uint32_t lo = u32();
        const std::uint64_t bits = lo | (std::uint64_t(u32()) << 32);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    double num(bool wide) { return wide ? f64() : f32(); }
    // A 16-bit length followed by the bytes. One closing zero byte is dropped, so the length 4
    // with a, b, c and zero gives "abc". An empty string is valid.
    std::string string()
    {
        const std::uint16_t n = u16();
        auto b = take(n);
        std::string s(b.begin(), b.end());
        if (!s.empty() && s.back() == '\0') s.pop_back();
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
    std::size_t end_;
    const char* what_;
};

// A numbered property list: values by key, their type known only to the block that reads them.
struct Props {
    // The spans point into the file body, so a list must not outlive it.
    std::map<std::uint16_t, std::span<const std::uint8_t>> values;

    static Props read(Cursor& c)
    {
        Props props;
        const std::uint32_t length = c.u32();
        // Taking the whole list as a window moves the caller to its end at once, so whatever the
        // loop leaves unread does not disturb the data that follows.
        Cursor list = c.sub(length, "property list");
        // An entry that would run past the list ends it; the list's own length still holds.
        while (list.remaining() >= 6) {
            const std::uint16_t key = list.u16();
            const std::uint32_t size = list.u32();
            if (size > list.remaining()) break;
            // A repeated key replaces the earlier value. The 6 bytes the loop asks for are the
            // 2-byte key and the 4-byte size, so an entry with an empty value is still read.
            props.values[key] = list.take(size);
        }
        return props;
    }

    const std::span<const std::uint8_t>* find(std::uint16_t key) const
    {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
    // A float of either width; its length tells which.
    double number(std::uint16_t key, double fallback) const
    {
        const auto* v = find(key);
        if (!v) return fallback;
        double out = fallback;
        if (v->size() == 4) {
            float f;
            std::memcpy(&f, v->data(), 4);
            out = f;
        } else if (v->size() == 8) {
            std::memcpy(&out, v->data(), 8);
        }
        // A value that is neither 4 nor 8 bytes long has left the fallback in place, and NaN or
        // infinity gives the fallback too, so the caller gets a finite number whenever its
        // fallback is finite.
        return std::isfinite(out) ? out : fallback;
    }
    // A value shorter than 4 bytes counts as absent; of a longer one the first 4 bytes are used.
    std::uint32_t u32(std::uint16_t key, std::uint32_t fallback) const
    {
        const auto* v = find(key);
        if (!v || v->size() < 4) return fallback;
        const auto& b = *v;
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
               (std::uint32_t(b[3]) << 24);
    }
    bool flag(std::uint16_t key, bool fallback) const
    {
        const auto* v = find(key);
        // The first byte decides. An entry that is present but empty gives the fallback, not
        // false.
        return v && !v->empty() ? (*v)[0] != 0 : fallback;
    }
};

void skipAttributes(Cursor& c)
{
    const std::uint32_t length = c.u32();
    c.skip(length);
}

// A 4x3 transform; one that is not finite becomes the identity.
glm::mat4 readMatrix(Cursor& c, bool wide, bool* nonFinite = nullptr)
{
    double v[12];
    for (double& x : v) x = c.num(wide);
    glm::mat4 m(1.0f);
    bool finite = true;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row) {
            // The file stores four columns of three numbers, so column 3 row 1 is v[10] and the
            // translation is v[9] to v[11]. The bottom row keeps the 0, 0, 0, 1 of the identity.
            const double x = v[col * 3 + row];
            // The magnitude limit matters for wide numbers: a finite double can still be too large
            // for the float it is stored in.
            finite = finite && std::isfinite(x) && std::abs(x) < 1e30;
            m[col][row] = static_cast<float>(x);
        }
    }
    if (nonFinite) *nonFinite = !finite;
    return finite ? m : glm::mat4(1.0f);
}

// The lists run in parallel by vertex: three floats for positions and normals, two for each UV
// set, and jointsPerVertex entries for joints and weights. Apart from positions and indices, an
// empty list means the file gave none.
struct SubRecord {
    std::vector<float> positions, normals, uvs, secondUvs, weights;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint16_t> joints;
    std::size_t jointsPerVertex = 0;
};

struct GeometryRecord {
    std::string name;
    std::vector<SubRecord> subs;
};

// Parent, geometry and materials are block ids as the file states them. They are not looked up
// until build(), and 0 means no reference.
struct NodeRecord {
    bool isMesh = false;
    std::uint32_t parent = 0;
    glm::mat4 transform{1.0f};
    std::string name;
    std::uint32_t geometry = 0;
    std::vector<std::uint32_t> materials;
    bool castsShadows = true;
};

struct JointRecord {
    std::string name;
    // An index into the same joint list, always lower than the joint's own; -1 marks a root.
    int parent = -1;
    glm::mat4 inverseBind{1.0f};
};

struct ClipRecord {
    std::uint32_t id = 0;
    std::string name;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> frames;  // pose id, duration in ms
};

struct AnimationSetRecord {
    std::string name;
    std::vector<std::uint32_t> clips;  // skeleton clip block ids, in the set's order
};

struct AnimatorRecord {
    std::string name;
    std::uint32_t skeleton = 0;
    std::uint32_t set = 0;
    std::vector<std::uint32_t> targets;  // mesh instance block ids
};

// The scene is left-handed with Z mirrored against the files the skeleton animator was written
// for, and the animator mirrors joint matrices back; .awd data is already in scene space, so
// joint matrices are stored pre-mirrored and come out unchanged.
const glm::mat4 kMirrorZ = glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
// Changes the sign of the entries that mix Z with another axis, so a translation of (1, 2, 3)
// becomes (1, 2, -3). Applying it twice gives the original matrix back.
glm::mat4 mirrored(const glm::mat4& m) { return kMirrorZ * m * kMirrorZ; }

bool finite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// A singular bind matrix has no inverse; the joint then sits at the origin.
glm::mat4 finiteOrIdentity(const glm::mat4& m) { return finite(m) ? m : glm::mat4(1.0f); }

// Reads one body in two phases. run() turns each block into a record under its id, then build()
// creates the scene. What is resolved while reading depends on block order: a texture must come
// before its material, a pose before its clip, a clip before its set, and a skeleton and set
// before their animator. Geometry and materials of a mesh are looked up in build(), so those
// blocks may stand anywhere.
class Parser {
public:
    Parser(std::span<const std::uint8_t> body, int minor, std::uint16_t headerFlags, raster::PictureBudget* budget)
        : body_(body), minor_(minor), headerFlags_(headerFlags), budget_(budget)
    {}

    AwdModel run()
    {
        Cursor walk(body_, 0, body_.size(), "file body");
        while (walk.remaining() > 0) {
            if (walk.remaining() < kBlockHeaderBytes) {
                spdlog::warn("awd: {} stray bytes after the last block", walk.remaining());
                break;
            }
            const std::uint32_t id = walk.u32();
            const std::uint8_t ns = walk.u8();
            const std::uint8_t type = walk.u8();
            const std::uint8_t flags = walk.u8();
            const std::uint32_t length = walk.u32();
            // The window would catch this as well, but here the message can name the block and its
            // claimed length.
            if (length > walk.remaining()) {
                throw ImportError("block " + std::to_string(id) + " (type " + std::to_string(type) + ") claims " +
                                  std::to_string(length) + " bytes, past the end of the file");
            }
            // walk is past the block from here on, so skipping it or leaving its tail unread does
            // not affect the next one.
            Cursor block = walk.sub(length, "block");
            if (ns != 0 || (flags & 0x08)) continue;  // custom or separately compressed: not ours
            const bool allowWide = minor_ >= 1;
            // Wide numbers can be asked for by the file header or by the single block, and only
            // from minor version 1 on. The flags are worked out again for each block, so one wide
            // block does not change how the next is read.
            wideM_ = allowWide && ((headerFlags_ & 0x02) || (flags & 0x01));
            wideG_ = allowWide && ((headerFlags_ & 0x04) || (flags & 0x02));
            wideP_ = allowWide && ((headerFlags_ & 0x08) || (flags & 0x04));
            try {
                parseBlock(id, type, block);
            } catch (const ImportError& error) {
                // Adds the block's id and type to an error raised deep inside, which by itself
                // tells just which list or value was wrong.
                throw ImportError("damaged block " + std::to_string(id) + " (type " + std::to_string(type) +
                                  "): " + error.what());
            }
        }
        return build();
    }

private:
    void parseBlock(std::uint32_t id, std::uint8_t type, Cursor& c)
    {
        switch (type) {
        // A block that repeats an earlier id replaces that geometry.
        case kGeometry: geometries_[id] = readGeometry(c); break;
        case kContainer:
        case kMesh: readNode(id, type == kMesh, c); break;
        case kMaterial: readMaterial(id, c); break;
        case kTexture: readTexture(id, c); break;
        case kSkeleton: readSkeleton(id, c); break;
        case kPose: readPose(id, c); break;
        case kClip: readClip(id, c); break;
        case kAnimationSet: readAnimationSet(id, c); break;
        case kAnimator: readAnimator(c); break;
        default: break;  // not needed for a model: skipped by its length
        }
    }

    // ---- geometry

    GeometryRecord readGeometry(Cursor& c)
    {
        GeometryRecord g;
        g.name = c.string();
        const std::uint16_t subCount = c.u16();
        Props::read(c);
        // Each sub-geometry takes at least its length and two empty lists.
        if (std::size_t(subCount) * 12 > c.remaining()) throw ImportError("sub-geometry count past the end");
        for (std::uint16_t s = 0; s < subCount; ++s) {
            SubRecord sub = readSubGeometry(c);
            // Pieces without positions or triangles are left out. validate() returns early for
            // those, so each piece stored here has passed all of its checks.
            if (!sub.positions.empty() && !sub.indices.empty()) g.subs.push_back(std::move(sub));
        }
        return g;
    }

    struct Stream {
        std::uint8_t type, dataType;
        std::span<const std::uint8_t> data;
    };

    // Stream records filling [begin, end) exactly, or nothing when they do not.
    std::optional<std::vector<Stream>> readStreams(Cursor& outer, std::size_t begin, std::size_t end) const
    {
        // Answers with nothing instead of throwing, since readSubGeometry may still try another
        // end for the same data.
        if (end < begin || end > outer.end()) return std::nullopt;
        std::vector<Stream> streams;
        // Works on a copy, so a failed attempt does not move the caller's position.
        Cursor c = outer;
        c.seek(begin);
        Cursor area = c.sub(end - begin, "stream area");
        while (area.remaining() > 0) {
            // A record starts with two type bytes and a 4-byte length; fewer than 6 bytes left
            // means this range was the wrong one.
            if (area.remaining() < 6) return std::nullopt;
            Stream s;
            s.type = area.u8();
            s.dataType = area.u8();
            const std::uint32_t length = area.u32();
            if (length > area.remaining()) return std::nullopt;
            s.data = area.take(length);
            streams.push_back(s);
        }
        return streams;
    }

    static bool attributesFit(const Cursor& outer, std::size_t at)
    {
        // The first test guards the subtraction in the second, which would wrap around if at lay
        // past the end.
        if (at > outer.end() || outer.end() - at < 4) return false;
        Cursor c = outer;
        c.seek(at);
        return c.u32() <= c.remaining();
    }

    SubRecord readSubGeometry(Cursor& c)
    {
        const std::uint32_t subLength = c.u32();
        const std::size_t start = c.pos();
        Props::read(c);
        const std::size_t propsEnd = c.pos();
        // Writers disagree on whether the length counts the property list; take the reading
        // whose records fill their range exactly and are followed by an attribute list.
        std::optional<std::vector<Stream>> streams;
        std::size_t end = 0;
        // With start = 100, an empty property list of 4 bytes and a length of 50, propsEnd is 104.
        // The length without the list ends at 154, and with it at 150. The first is tried here;
        // the second is the fallback below.
        if (std::size_t(subLength) <= c.end() - propsEnd) {
            end = propsEnd + subLength;
            streams = readStreams(c, propsEnd, end);
            if (streams && !attributesFit(c, end)) streams.reset();
        }
        if (!streams) {
            // The second reading is the last one left, so a mismatch is now an error. The length
            // must also cover the property list already read, or the stream area would have a
            // negative size.
            if (std::size_t(subLength) > c.end() - start || start + subLength < propsEnd) {
                throw ImportError("sub-geometry length past the end");
            }
            end = start + subLength;
            streams = readStreams(c, propsEnd, end);
            if (!streams) throw ImportError("stream record past the end of its sub-geometry");
        }
        // Both readings worked on copies, so the block's own cursor still stands after the
        // property list and is moved on here.
        c.seek(end);
        skipAttributes(c);

        SubRecord sub;
        // When a stream type occurs twice, the later one replaces the earlier.
        for (const Stream& s : *streams) {
            switch (s.type) {
            case 1: sub.positions = floats(s, 3, "positions"); break;
            case 2: sub.indices = shorts<std::uint32_t>(s, 3, "triangle indices"); break;
            case 3: sub.uvs = floats(s, 2, "UVs"); break;
            case 4: sub.normals = floats(s, 3, "normals"); break;
            case 6: sub.joints = shorts<std::uint16_t>(s, 1, "joint indices"); break;
            case 7: sub.weights = floats(s, 1, "joint weights"); break;
            case 8: sub.secondUvs = floats(s, 2, "second UVs"); break;
            default: break;  // tangents and later stream kinds are derived or unused
            }
        }
        validate(sub);
        return sub;
    }

    // Float data in runs of `components`. The precision flag decides the width; when the length
    // does not fit it, the stream's own data type is tried.
    std::vector<float> floats(const Stream& s, std::size_t components, const char* what) const
    {
        std::size_t width = wideG_ ? 8 : 4;
        // Take 36 bytes of positions with the wide flag set: 36 is no multiple of 8 * 3, so data
        // type 7 is consulted, 36 divides by 4 * 3, and the result is 9 floats or 3 vertices. When
        // the flag's width fits, the stated type is not looked at.
        if (s.data.size() % (width * components) != 0) {
            const std::size_t stated = s.dataType == 8 ? 8 : s.dataType == 7 ? 4 : 0;
            if (stated == 0 || s.data.size() % (stated * components) != 0) {
                throw ImportError(std::string(what) + " stream length does not fit its elements");
            }
            width = stated;
        }
        std::vector<float> out(s.data.size() / width);
        for (std::size_t i = 0; i < out.size(); ++i) {
            double v;
            if (width == 4) {
                float f;
                std::memcpy(&f, s.data.data() + i * 4, 4);
                v = f;
            } else {
                std::memcpy(&v, s.data.data() + i * 8, 8);
            }
            // Unlike a bad transform, a bad vertex number has no neutral replacement, so the file
            // is refused. The limit also keeps wide values within the range of float.
            if (!std::isfinite(v) || std::abs(v) > 1e30)
                throw ImportError(std::string(what) + " hold a non-finite number");
            out[i] = static_cast<float>(v);
        }
        return out;
    }

    // 16-bit values whatever the stated data type says (one tool writes int16 for indices).
    template <class T>
    static std::vector<T> shorts(const Stream& s, std::size_t components, const char* what)
    {
        // Indices come in threes, so their byte count must be a multiple of 6; a partial triangle
        // is an error.
        if (s.data.size() % (2 * components) != 0)
            throw ImportError(std::string(what) + " stream length does not fit its elements");
        std::vector<T> out(s.data.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<T>(s.data[i * 2] | (s.data[i * 2 + 1] << 8));
        }
        return out;
    }

    static void validate(SubRecord& sub)
    {
        // floats() has made sure that positions come in threes, so a non-empty list means at least
        // one vertex and the modulo and division by vertices below are defined.
        const std::size_t vertices = sub.positions.size() / 3;
        if (sub.positions.empty() || sub.indices.empty()) return;
        auto perVertex = [&](const std::vector<float>& v, std::size_t n, const char* what) {
            // These streams are optional, so an empty one passes. With 4 vertices, normals must
            // hold 12 floats and UVs 8.
            if (!v.empty() && v.size() != vertices * n)
                throw ImportError(std::string(what) + " count does not match the vertices");
        };
        perVertex(sub.normals, 3, "normal");
        perVertex(sub.uvs, 2, "UV");
        perVertex(sub.secondUvs, 2, "second UV");
        for (std::uint32_t index : sub.indices) {
            // Checked once here so that later code can use the indices on the vertex lists
            // directly.
            if (index >= vertices) throw ImportError("triangle index " + std::to_string(index) + " past the vertices");
        }
        if (sub.weights.empty() && sub.joints.empty()) return;
        // Weights without joints, or the reverse, also fail here because the sizes differ.
        if (sub.weights.size() != sub.joints.size() || sub.weights.size() % vertices != 0) {
            throw ImportError("joint weights and indices do not match the vertices");
        }
        // The count is not stored in the file: 12 weights for 4 vertices mean 3 joints per vertex.
        sub.jointsPerVertex = sub.weights.size() / vertices;
        if (sub.jointsPerVertex == 0 || sub.jointsPerVertex > kMaxJointsPerVertex) {
            throw ImportError("too many joints per vertex");
        }
    }

    // ---- scene nodes, materials, textures

    void readNode(std::uint32_t id, bool isMesh, Cursor& c)
    {
        NodeRecord n;
        n.isMesh = isMesh;
        n.parent = c.u32();
        bool damaged = false;
        n.transform = readMatrix(c, wideM_, &damaged);
        if (damaged) spdlog::warn("awd: block {} has a non-finite transform", id);
        n.name = c.string();
        if (isMesh) {
            n.geometry = c.u32();
            const std::uint16_t count = c.u16();
            // The list is checked against the remaining bytes before it is built, so an inflated
            // count fails at once. The other counted lists follow the same pattern.
            if (std::size_t(count) * 4 > c.remaining()) throw ImportError("material count past the end");
            for (std::uint16_t i = 0; i < count; ++i) n.materials.push_back(c.u32());
        }
        const Props props = Props::read(c);
        if (isMesh && minor_ >= 1) n.castsShadows = props.flag(5, true);
        skipAttributes(c);
        // A repeated id replaces the earlier node and moves to its new place in the order. Without
        // the removal the id would be listed twice and build() would create the node twice.
        nodeOrder_.erase(std::remove(nodeOrder_.begin(), nodeOrder_.end(), id), nodeOrder_.end());
        nodes_[id] = std::move(n);
        nodeOrder_.push_back(id);
    }

    void readMaterial(std::uint32_t id, Cursor& c)
    {
        const std::string name = c.string();
        const std::uint8_t type = c.u8();
        const std::uint8_t methods = c.u8();
        const Props props = Props::read(c);
        // Shading methods are not applied; they are read just to reach the attributes behind them.
        for (std::uint8_t m = 0; m < methods; ++m) {
            c.u16();
            Props::read(c);
            skipAttributes(c);
        }
        skipAttributes(c);

        std::shared_ptr<Material> material;
        if (type == 2) {
            const std::uint32_t ref = props.u32(2, 0);
            // Textures are looked up right away, so one that follows its material in the file is
            // not found. Reference 0 means none.
            auto it = ref ? textures_.find(ref) : textures_.end();
            if (it != textures_.end() && it->second) {
                material = std::make_shared<TextureMaterial>(it->second, props.flag(5, true), props.flag(13, false),
                                                             props.flag(6, true));
            } else {
                // The picture is missing or does not decode; white stands in.
                material = std::make_shared<ColorMaterial>(0xFFFFFF);
            }
        } else {
            // The mask drops the top byte, so 0xFF336699 becomes 0x336699.
            material = std::make_shared<ColorMaterial>(props.u32(1, 0xFFFFFF) & 0xFFFFFF);
        }
        material->setName(name);
        // Clamped because the file's number may be any finite value; a missing property means
        // fully opaque.
        material->setAlpha(static_cast<float>(std::clamp(props.number(10, 1.0), 0.0, 1.0)));
        material->setAlphaBlending(props.flag(11, false));
        material->setAlphaThreshold(static_cast<float>(std::clamp(props.number(12, 0.0), 0.0, 1.0)));
        if (minor_ >= 1) {
            material->setSmooth(props.flag(5, true));
            material->setBothSides(props.flag(7, false));
        }
        materials_[id] = std::move(material);
    }

    void readTexture(std::uint32_t id, Cursor& c)
    {
        const std::string name = c.string();
        const std::uint8_t storage = c.u8();
        const std::uint32_t length = c.u32();
        // Outside the try below on purpose of scope: a length past the block is structural damage
        // and throws, while a picture that does not decode is merely logged.
        auto data = c.take(length);
        Props::read(c);
        skipAttributes(c);
        std::shared_ptr<Texture> texture;
        if (storage == 0) {
            std::string path(data.begin(), data.end());
            std::replace(path.begin(), path.end(), '\\', '/');
            // The model's folder bounds what it may name.
            const bool safe = !path.empty() && path.front() != '/' && path.find("..") == std::string::npos &&
                              path.find(':') == std::string::npos && path.find('\0') == std::string::npos;
            if (safe) {
                // A single white pixel stands in until the file is loaded. The same object goes
                // into textures_ and textureFiles_, so pixels set on it later reach the materials
                // that hold it.
                texture = Texture::create(1, 1, {255, 255, 255, 255});
                textureFiles_.push_back({path, texture});
            } else {
                spdlog::warn("awd: texture {} names a path outside the model's folder", name);
            }
        } else {
            try {
                texture = Texture::create(raster::PictureCodec::decode(data, budget_));
            } catch (const std::exception& error) {
                spdlog::warn("awd: embedded texture {} does not decode: {}", name, error.what());
            }
        }
        // Stored even when null. readMaterial treats a null entry like a missing one and falls
        // back to white.
        textures_[id] = std::move(texture);
    }

    // ---- skeleton and animation

    void readSkeleton(std::uint32_t id, Cursor& c)
    {
        c.string();
        const std::uint16_t count = c.u16();
        Props::read(c);
        // A joint takes at least its ids, an empty name, 12 narrow numbers and two empty lists.
        if (std::size_t(count) * (6 + 48 + 8) > c.remaining()) throw ImportError("joint count past the end");
        std::vector<JointRecord> joints;
        std::set<std::string> names;
        for (std::uint16_t i = 0; i < count; ++i) {
            JointRecord j;
            const std::uint16_t jointId = c.u16();
            const std::uint16_t parentId = c.u16();
            j.name = c.string();
            // The first joint of some exporters carries NaN; it means the identity.
            j.inverseBind = readMatrix(c, wideM_);
            Props::read(c);
            skipAttributes(c);
            // Ids count from 1 in file order and parent 0 means a root. The third joint with id 3
            // and parent 1 gets the parent index 0. Requiring the parent to come first rules out
            // cycles and lets buildSkeleton work in one pass.
            if (jointId == i + 1 && parentId != 0 && parentId < jointId) {
                j.parent = parentId - 1;
            } else if (parentId != 0) {
                spdlog::warn("awd: joint {} has a parent that does not come before it; it becomes a root", i + 1);
            }
            // Animations find joints by name, so every joint needs one of its own.
            if (j.name.empty() || names.count(j.name)) j.name += "#" + std::to_string(i);
            names.insert(j.name);
            joints.push_back(std::move(j));
        }
        skipAttributes(c);
        skeletons_[id] = std::move(joints);
        // The last skeleton in the file serves the meshes that no animator names; 0 stands for no
        // skeleton.
        lastSkeleton_ = id;
    }

    void readPose(std::uint32_t id, Cursor& c)
    {
        c.string();
        const std::uint16_t count = c.u16();
        Props::read(c);
        // Each entry takes at least its one flag byte, which is the smallest size the count can be
        // checked against.
        if (count > c.remaining()) throw ImportError("transform count past the end");
        std::vector<glm::mat4> pose(count, glm::mat4(1.0f));
        for (std::uint16_t i = 0; i < count; ++i) {
            // A flag other than 1 means that no matrix follows, and the joint keeps the identity
            // for this pose.
            if (c.u8() == 1) pose[i] = readMatrix(c, wideM_);
        }
        skipAttributes(c);
        poses_[id] = std::move(pose);
    }

    void readClip(std::uint32_t id, Cursor& c)
    {
        ClipRecord clip;
        clip.id = id;
        clip.name = c.string();
        const std::uint16_t count = c.u16();
        Props::read(c);
        if (std::size_t(count) * 6 > c.remaining()) throw ImportError("frame count past the end");
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint32_t pose = c.u32();
            const std::uint16_t duration = c.u16();
            // Only poses read before the clip count; a frame naming any other is dropped.
            if (poses_.count(pose)) {
                clip.frames.emplace_back(pose, duration);
            } else {
                spdlog::warn("awd: clip {} names a pose {} that is not in the file", clip.name, pose);
            }
        }
        skipAttributes(c);
        // A clip with no usable frame is not kept, so an animation set that names it reports it as
        // missing. The kept frames refer to known poses, which is what allows buildClip to use
        // poses_.at().
        if (!clip.frames.empty()) clips_.push_back(std::move(clip));
    }

    void readAnimationSet(std::uint32_t id, Cursor& c)
    {
        AnimationSetRecord set;
        set.name = c.string();
        const std::uint16_t count = c.u16();
        Props::read(c);
        if (std::size_t(count) * 4 > c.remaining()) throw ImportError("clip count past the end");
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint32_t clip = c.u32();
            // Only skeleton clips read before the set count; vertex clips are not played here.
            if (std::any_of(clips_.begin(), clips_.end(), [&](const ClipRecord& r) { return r.id == clip; })) {
                set.clips.push_back(clip);
            } else {
                spdlog::warn("awd: animation set {} names a clip {} that is not in the file", set.name, clip);
            }
        }
        skipAttributes(c);
        sets_[id] = std::move(set);
    }

    void readAnimator(Cursor& c)
    {
        AnimatorRecord animator;
        animator.name = c.string();
        const std::uint16_t type = c.u16();
        const Props props = Props::read(c);
        // The skeleton's id is a property, while the set's id follows the property list as a plain
        // number.
        animator.skeleton = props.u32(1, 0);
        animator.set = c.u32();
        const std::uint16_t count = c.u16();
        if (std::size_t(count) * 4 > c.remaining()) throw ImportError("target count past the end");
        for (std::uint16_t i = 0; i < count; ++i) animator.targets.push_back(c.u32());
        // The active state, autoplay, a second property list and the attributes follow; the
        // player starts no animation by itself, so they are not read.
        if (type != 1) {
            spdlog::warn("awd: animator {} is not a skeleton animator; skipped", animator.name);
            return;
        }
        // Only animators with both references known are kept, so the at() lookups in build()
        // cannot throw.
        if (!skeletons_.count(animator.skeleton) || !sets_.count(animator.set)) {
            spdlog::warn("awd: animator {} names a skeleton or animation set that is not in the file", animator.name);
            return;
        }
        animators_.push_back(std::move(animator));
    }

    // ---- building the scene

    std::shared_ptr<Skeleton> buildSkeleton(const std::vector<JointRecord>& joints) const
    {
        auto skeleton = std::make_shared<Skeleton>();
        std::vector<glm::mat4> global(joints.size());
        for (std::size_t i = 0; i < joints.size(); ++i) {
            const JointRecord& j = joints[i];
            // The file stores inverse bind matrices, so inverting one gives the joint's place in
            // the model.
            global[i] = finiteOrIdentity(glm::inverse(j.inverseBind));
            Skeleton::Joint joint;
            joint.name = j.name;
            joint.parent = j.parent;
            // Removes the parent's transform from the joint's. With unrotated joints, a parent at
            // (0, 10, 0) and a joint at (0, 15, 0) give a local offset of (0, 5, 0). The parent's
            // entry in global is ready because parents come first.
            const glm::mat4 local =
                finiteOrIdentity(j.parent >= 0 ? glm::inverse(global[std::size_t(j.parent)]) * global[i] : global[i]);
            joint.bindLocal = mirrored(local);
            joint.inverseBind = mirrored(j.inverseBind);
            skeleton->joints().push_back(std::move(joint));
        }
        return skeleton;
    }

    // Works in a fixed order: skeletons, then nodes that are skinned to them, then animators that
    // refer to both. Running any step earlier would leave its lookups empty.
    AwdModel build()
    {
        AwdModel model;
        model.textureFiles = textureFiles_;
        std::map<std::uint32_t, std::shared_ptr<Skeleton>> skeletons;
        for (const auto& [id, joints] : skeletons_) skeletons[id] = buildSkeleton(joints);
        // A mesh an animator names is skinned to that animator's skeleton; any other to the
        // file's last skeleton, as files without animators expect.
        std::shared_ptr<Skeleton> skeleton = lastSkeleton_ ? skeletons.at(lastSkeleton_) : nullptr;
        model.skeleton = skeleton;
        std::map<std::uint32_t, const AnimatorRecord*> animatorOf;
        for (const AnimatorRecord& a : animators_)
            for (std::uint32_t target : a.targets) animatorOf.emplace(target, &a);

        std::map<std::uint32_t, std::shared_ptr<Node>> built;
        for (std::uint32_t id : nodeOrder_) {
            const NodeRecord& n = nodes_.at(id);
            const auto named = animatorOf.find(id);
            // Null when no animator names the node and the file has no skeleton; the mesh is then
            // built unskinned.
            Skeleton* own = named != animatorOf.end() ? skeletons.at(named->second->skeleton).get() : skeleton.get();
            std::shared_ptr<Node> node = n.isMesh ? buildMesh(n, own) : std::make_shared<Node>();
            node->setName(n.name);
            node->setTransform(n.transform);
            // built holds just the nodes made so far, so a parent that comes later, or the node
            // naming itself, is not found and the node becomes a top-level part.
            auto parent = n.parent ? built.find(n.parent) : built.end();
            if (parent != built.end()) {
                parent->second->addChild(node);
            } else {
                if (n.parent) spdlog::warn("awd: {} names a parent that does not come before it", n.name);
                model.parts.push_back(node);
            }
            built[id] = node;
        }

        for (const AnimatorRecord& a : animators_) {
            AwdModel::Animator animator;
            animator.name = a.name;
            animator.skeleton = skeletons.at(a.skeleton);
            // The iterator below is used without a check because readAnimationSet kept only clips
            // that were already in clips_, and nothing is removed from there. With a repeated clip
            // id the first one is taken.
            for (std::uint32_t clipId : sets_.at(a.set).clips) {
                const auto clip =
                    std::find_if(clips_.begin(), clips_.end(), [&](const ClipRecord& r) { return r.id == clipId; });
                animator.animations.push_back(buildClip(*clip, *animator.skeleton));
            }
            for (std::uint32_t target : a.targets) {
                const auto mesh = built.find(target);
                // A target that was never built is left out without failing the animator.
                if (mesh != built.end()) animator.targets.push_back(mesh->second);
            }
            model.animators.push_back(std::move(animator));
        }
        // Without animators nothing ties clips to a skeleton, so all of them are built for the
        // last one. With animators present, clips reach the model only through the animators'
        // sets.
        if (skeleton && model.animators.empty()) {
            for (const ClipRecord& clip : clips_) model.animations.push_back(buildClip(clip, *skeleton));
        }
        // A file without nodes is still accepted when it yields animations of this kind.
        if (model.parts.empty() && model.animations.empty()) throw ImportError("awd model holds no meshes");
        return model;
    }

    std::shared_ptr<Node> buildMesh(const NodeRecord& n, const Skeleton* skeleton)
    {
        auto g = n.geometry ? geometries_.find(n.geometry) : geometries_.end();
        if (g == geometries_.end()) {
            spdlog::warn("awd: mesh {} has no geometry in the file", n.name);
            // A plain node keeps the place in the tree, so children of the broken mesh still have
            // a parent and its transform still applies.
            return std::make_shared<Node>();
        }
        auto geometry = std::make_shared<Geometry>();
        std::vector<std::shared_ptr<const SkinnedMesh::Skin>> skins;
        bool skinned = false;
        for (const SubRecord& rec : g->second.subs) {
            auto sub = std::make_shared<SubGeometry>();
            sub->assign(rec.positions, rec.normals, rec.uvs, rec.indices);
            if (!rec.secondUvs.empty()) sub->setSecondUvs(rec.secondUvs);
            // An unskinned piece gets an empty skin, which keeps skins[i] in step with
            // sub-geometry i.
            auto skin = std::make_shared<SkinnedMesh::Skin>();
            if (skeleton && rec.jointsPerVertex > 0) {
                skinned = true;
                fillSkin(*skin, rec, *sub, skeleton->numJoints());
            }
            skins.push_back(std::move(skin));
            geometry->addSubGeometry(std::move(sub));
        }
        std::shared_ptr<Mesh> mesh;
        // One skinned piece is enough to make the whole mesh skinned.
        if (skinned) {
            mesh = std::make_shared<SkinnedMesh>(geometry, std::move(skins));
        } else {
            mesh = std::make_shared<Mesh>(geometry);
        }
        // Sub-geometry i takes material i, the last one repeating for the rest.
        auto& subMeshes = mesh->subMeshes();
        for (std::size_t i = 0; i < subMeshes.size() && !n.materials.empty(); ++i) {
            // With four sub-meshes and two materials the picks are 0, 1, 1, 1. A reference that is
            // 0 or unknown leaves the sub-mesh's material as it was.
            const std::uint32_t ref = n.materials[std::min(i, n.materials.size() - 1)];
            auto m = ref ? materials_.find(ref) : materials_.end();
            if (m != materials_.end()) subMeshes[i].setMaterial(m->second);
        }
        if (!subMeshes.empty() && subMeshes.front().material()) mesh->setMaterial(subMeshes.front().material());
        mesh->setCastsShadows(n.castsShadows);
        return mesh;
    }

    // The strongest SkinnedMesh::kInfluences joints of each vertex, weights summing to 1.
    static void fillSkin(SkinnedMesh::Skin& skin, const SubRecord& rec, const SubGeometry& sub, std::size_t jointCount)
    {
        const std::size_t vertices = rec.positions.size() / 3;
        const std::size_t J = rec.jointsPerVertex;
        constexpr std::size_t K = SkinnedMesh::kInfluences;
        // Taken from the built sub-geometry, not from the record, so the bind pose matches what
        // the geometry holds.
        skin.bindPositions = sub.positions();
        skin.bindNormals = sub.normals();
        skin.joints.assign(vertices * K, 0);
        skin.weights.assign(vertices * K, 0.0f);
        std::vector<std::pair<float, std::uint16_t>> slots;
        for (std::size_t v = 0; v < vertices; ++v) {
            slots.clear();
            for (std::size_t k = 0; k < J; ++k) {
                const float w = rec.weights[v * J + k];
                const std::uint16_t j = rec.joints[v * J + k];
                // Unused slots carry weight 0 and may hold any joint index, so they are dropped
                // before the index is checked.
                if (w <= 0) continue;
                if (j >= jointCount) throw ImportError("joint index " + std::to_string(j) + " past the skeleton");
                slots.emplace_back(w, j);
            }
            // Pairs compare by weight first, so the strongest joints lead and the cut to K drops
            // the weakest. Equal weights are ordered by the higher joint index, which makes the
            // choice repeatable.
            std::sort(slots.begin(), slots.end(), std::greater<>());
            if (slots.size() > K) slots.resize(K);
            float total = 0;
            for (const auto& [w, j] : slots) total += w;
            for (std::size_t k = 0; k < slots.size(); ++k) {
                // Dividing by the sum of the kept weights makes up for those cut off: 0.6 and 0.2
                // become 0.75 and 0.25. A vertex without positive weights has no slots, so nothing
                // is divided and its weights stay 0.
                skin.weights[v * K + k] = slots[k].first / total;
                skin.joints[v * K + k] = slots[k].second;
            }
        }
    }

    // Turns a list of poses into position, rotation and scale keys for each joint. A frame's key
    // stands at the frame's start, so durations of 100 and 200 ms put keys at 0 and 100 and give a
    // length of 300. The final duration adds no key of its own.
    std::shared_ptr<SkeletonAnimationState> buildClip(const ClipRecord& clip, const Skeleton& skeleton) const
    {
        auto state = std::make_shared<SkeletonAnimationState>();
        state->setName(clip.name);
        double t = 0;
        for (const auto& [poseId, duration] : clip.frames) {
            const std::vector<glm::mat4>& pose = poses_.at(poseId);
            for (std::size_t i = 0; i < skeleton.numJoints(); ++i) {
                // A pose shorter than the skeleton leaves the rest at the identity.
                const glm::mat4 local = mirrored(i < pose.size() ? pose[i] : glm::mat4(1.0f));
                glm::vec3 scale, translation, skew;
                glm::vec4 perspective;
                glm::quat rotation;
                // A matrix with no volume cannot be decomposed, and the split can also produce
                // NaN. Such a joint keeps its translation and drops its rotation and scale, so no
                // NaN reaches the tracks.
                const bool usable = glm::decompose(local, scale, rotation, translation, skew, perspective) &&
                                    std::isfinite(glm::dot(scale, scale)) &&
                                    std::isfinite(glm::dot(translation, translation)) && std::isfinite(rotation.w) &&
                                    std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z);
                if (!usable) {
                    scale = glm::vec3(1.0f);
                    rotation = glm::quat(1, 0, 0, 0);
                    translation = glm::vec3(local[3]);
                }
                // Tracks are keyed by joint name; two joints with the same name would write into
                // one track.
                auto& track = state->tracks()[skeleton.joints()[i].name];
                track.positions.push_back({t, translation});
                track.rotations.push_back({t, rotation});
                track.scales.push_back({t, scale});
            }
            t += duration;
        }
        state->setDurationMs(t);
        return state;
    }

    // A view of bytes owned by the caller, who must keep them alive until run() returns.
    std::span<const std::uint8_t> body_;
    int minor_;
    std::uint16_t headerFlags_;
    raster::PictureBudget* budget_;
    bool wideM_ = false, wideG_ = false, wideP_ = false;

    std::map<std::uint32_t, GeometryRecord> geometries_;
    std::map<std::uint32_t, NodeRecord> nodes_;
    // Node ids in file order. The map is sorted by id, which says nothing about whether a parent
    // comes before its children.
    std::vector<std::uint32_t> nodeOrder_;
    std::map<std::uint32_t, std::shared_ptr<Material>> materials_;
    std::map<std::uint32_t, std::shared_ptr<Texture>> textures_;
    std::vector<AwdModel::TextureFile> textureFiles_;
    std::map<std::uint32_t, std::vector<JointRecord>> skeletons_;
    std::uint32_t lastSkeleton_ = 0;
    std::map<std::uint32_t, AnimationSetRecord> sets_;
    std::vector<AnimatorRecord> animators_;
    std::map<std::uint32_t, std::vector<glm::mat4>> poses_;
    std::vector<ClipRecord> clips_;
};

// Memory follows what a compressed stream really yields, within a cap, never a size it claims.
std::size_t bodyCap(std::span<const std::uint8_t> in)
{
    // Small inputs count as 1024 bytes, so a 100-byte body may grow to 1024 * 1032 = 1056768
    // bytes. A large one is held to kMaxBodyBytes whatever its size.
    return std::min<std::size_t>(AwdReader::kMaxBodyBytes, std::max<std::size_t>(in.size(), 1024) * 1032);
}

// Runs a decoder over 64 KiB chunks into a growing buffer. `step(out, room)` decodes into at most
// `room` bytes and answers how many it wrote and whether the stream ended; it throws on damage.
template <class Step>
std::vector<std::uint8_t> drain(std::span<const std::uint8_t> in, Step step)
{
    const std::size_t cap = bodyCap(in);
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const auto [produced, ended, starved] = step(chunk, sizeof chunk);
        // Checked before the chunk is appended, so the buffer never holds more than cap bytes.
        if (out.size() + produced > cap) throw ImportError("compressed body inflates past the limit");
        out.insert(out.end(), chunk, chunk + produced);
        if (ended) return out;
        // No output and no input left means that another step could not make progress, and the
        // loop would not end.
        if (produced == 0 && starved) throw ImportError("compressed body is truncated");
    }
}

struct Decoded {
    std::size_t produced;
    bool ended;
    bool starved;  // every input byte taken
};

// A zlib stream, or a raw deflate stream when the first two bytes are no zlib header.
std::vector<std::uint8_t> inflateBody(std::span<const std::uint8_t> in)
{
    // A zlib header has 8 in the low half of its first byte, and its two bytes read as one number
    // divide by 31. For 0x78 0x9C that is 30876 = 31 * 996.
    const bool zlibHeader = in.size() >= 2 && (in[0] & 0x0F) == 8 && ((in[0] << 8) | in[1]) % 31 == 0;
    z_stream z{};
    // A negative window size tells zlib to expect raw deflate data with no header or checksum.
    if (inflateInit2(&z, zlibHeader ? 15 : -15) != Z_OK) throw ImportError("cannot start inflating the body");
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    try {
        auto out = drain(in, [&](std::uint8_t* chunk, std::size_t room) {
            z.next_out = chunk;
            z.avail_out = static_cast<uInt>(room);
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) throw ImportError("compressed body is damaged");
            // inflate lowers avail_out by what it writes, so the difference from room is the
            // number of bytes produced.
            return Decoded{room - z.avail_out, rc == Z_STREAM_END, z.avail_in == 0};
        });
        inflateEnd(&z);
        return out;
    } catch (...) {
        // zlib's state is plain C memory with no destructor, so it has to be released on the
        // failing path too before the error goes on.
        inflateEnd(&z);
        throw;
    }
}

// An LZMA body: the 5 properties bytes, the uncompressed size (8 bytes in the LZMA-alone
// layout, 4 in the other one writers mean), then the raw stream.
std::vector<std::uint8_t> decodeLzmaAlone(std::span<const std::uint8_t> in)
{
    if (in.size() < 13) throw ImportError("LZMA body is truncated");
    std::uint64_t stated = 0;
    for (int i = 0; i < 8; ++i) stated |= std::uint64_t(in[5 + i]) << (8 * i);
    // All bits set means that the size is unknown and the stream marks its own end. Any other size
    // is tested before decoding starts, so an absurd claim costs nothing.
    if (stated != UINT64_MAX && stated > bodyCap(in)) throw ImportError("LZMA body claims more than the limit");
    lzma_stream z = LZMA_STREAM_INIT;
    // The dictionary the properties ask for is bounded too.
    if (lzma_alone_decoder(&z, AwdReader::kMaxBodyBytes) != LZMA_OK)
        throw ImportError("cannot start decoding the body");
    z.next_in = in.data();
    z.avail_in = in.size();
    try {
        auto out = drain(in, [&](std::uint8_t* chunk, std::size_t room) {
            z.next_out = chunk;
            z.avail_out = room;
            // The whole input is already in memory, so each call can say that no more will follow.
            // A stream that stops early then ends in an error code instead of a request for more
            // input.
            const lzma_ret rc = lzma_code(&z, LZMA_FINISH);
            if (rc != LZMA_OK && rc != LZMA_STREAM_END) {
                throw ImportError(rc == LZMA_MEMLIMIT_ERROR ? "LZMA body asks for too large a dictionary"
                                                            : "LZMA body is damaged or truncated");
            }
            return Decoded{room - z.avail_out, rc == LZMA_STREAM_END, z.avail_in == 0};
        });
        lzma_end(&z);
        return out;
    } catch (...) {
        lzma_end(&z);
        throw;
    }
}

std::vector<std::uint8_t> decodeLzmaBody(std::span<const std::uint8_t> in)
{
    if (in.size() < 10) throw ImportError("LZMA body is truncated");
    // The first byte packs three settings as (pb * 5 + lp) * 9 + lc, and the largest valid one is
    // (4 * 5 + 4) * 9 + 8 = 224.
    if (in[0] >= 225) throw ImportError("LZMA body has no valid properties");
    const auto all = [&](std::size_t from, std::size_t to, std::uint8_t v) {
        for (std::size_t i = from; i < to; ++i)
            if (in[i] != v) return false;
        return true;
    };
    // In the 8-byte layout the size fills bytes 5 to 12 and the stream starts at 13, with a zero
    // byte. A size below 4 GiB has zeros in bytes 9 to 12, and an unknown size is all 0xFF. Either
    // pattern settles the layout without a trial.
    const bool alone = in.size() >= 14 && ((all(9, 13, 0x00) && in[13] == 0x00) || all(5, 13, 0xFF));
    // The 4-byte size layout, brought to the 8-byte one the decoder reads.
    const auto shortSize = [&] {
        // Keeps the properties and the 4 size bytes, adds 4 zero bytes as the high half of the
        // size, and appends the stream that started at byte 9.
        std::vector<std::uint8_t> widened(in.begin(), in.begin() + 9);
        widened.insert(widened.end(), 4, 0x00);
        widened.insert(widened.end(), in.begin() + 9, in.end());
        return decodeLzmaAlone(widened);
    };
    if (alone) return decodeLzmaAlone(in);
    // In the 4-byte layout the stream starts at byte 9, and an LZMA stream begins with a zero
    // byte.
    if (in[9] == 0x00) return shortSize();
    // Neither pattern matched, so the 8-byte layout is tried and the short one follows if it
    // fails. An error from the second attempt is the one the caller sees.
    try {
        return decodeLzmaAlone(in);
    } catch (const ImportError&) {
        return shortSize();
    }
}

}  // namespace

bool AwdReader::looksLikeAwd(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 'A' && bytes[1] == 'W' && bytes[2] == 'D';
}

AwdModel AwdReader::read(std::span<const std::uint8_t> bytes, raster::PictureBudget* pictureBudget)
{
    // The size is tested first, because the header bytes below are read by index without further
    // checks.
    if (bytes.size() < kHeaderBytes || !looksLikeAwd(bytes)) throw ImportError("not an awd file");
    const int major = bytes[3];
    int minor = bytes[4];
    const std::uint16_t flags = static_cast<std::uint16_t>(bytes[5] | (bytes[6] << 8));
    const std::uint8_t compression = bytes[7];
    const std::uint32_t bodyLength = std::uint32_t(bytes[8]) | (std::uint32_t(bytes[9]) << 8) |
                                     (std::uint32_t(bytes[10]) << 16) | (std::uint32_t(bytes[11]) << 24);
    if (major != 2) throw ImportError("awd version " + std::to_string(major) + " is not supported");
    if (minor > 1) {
        spdlog::warn("awd: minor version {} read as 1", minor);
        minor = 1;
    }
    std::span<const std::uint8_t> stored = bytes.subspan(kHeaderBytes);
    // The stated length is used for this warning alone; the body is whatever follows the header.
    // Flag bit 0 turns the comparison off.
    if (!(flags & 0x01) && bodyLength != stored.size()) {
        spdlog::warn("awd: header says {} body bytes, the file holds {}", bodyLength, stored.size());
    }
    // Declared outside the switch because stored points into it after unpacking, and the parser
    // reads through stored until run() returns.
    std::vector<std::uint8_t> inflated;
    switch (compression) {
    case 0: break;
    case 1:
        inflated = inflateBody(stored);
        stored = inflated;
        break;
    case 2:
        inflated = decodeLzmaBody(stored);
        stored = inflated;
        break;
    default: throw ImportError("unknown awd compression " + std::to_string(compression));
    }
    return Parser(stored, minor, flags, pictureBudget).run();
}

}  // namespace torvane::scene3d
