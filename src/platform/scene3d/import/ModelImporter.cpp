/*
 * Turns the bytes of one model or animation file into meshes, a skeleton and animation states in
 * the scene's own types. `import` checks the input, lets Assimp parse it through an in-memory file
 * system, then walks the resulting node tree with a `Builder`. The walks depend on each other:
 * bone matrices are gathered first, the skeleton is made from the nodes that match them, and only
 * then can mesh weights be tied to joint indices. Vertices are mirrored into scene space here,
 * while joints and key frames stay in the file's space.
 */
#include "platform/scene3d/import/ModelImporter.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/import/ImportError.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

namespace torvane::scene3d {

namespace {

// Serves the one file being imported and nothing else, so a model can never make the importer
// open a path of its choosing.
class OneFileStream : public Assimp::IOStream {
public:
    // Holds a view, not a copy, so the bytes must outlive the stream.
    explicit OneFileStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    size_t Read(void* buffer, size_t size, size_t count) override
    {
        // A zero item size would divide by zero on the next line.
        if (size == 0) return 0;
        // Only whole items are handed out. With 10 bytes left, size 4 and count 5, this gives 2
        // items, moves `pos_` by 8 and leaves the last 2 bytes unread.
        const size_t n = std::min(count, (bytes_.size() - pos_) / size);
        std::memcpy(buffer, bytes_.data() + pos_, n * size);
        pos_ += n * size;
        return n;
    }
    // The source is read-only: zero items written tells the caller that nothing was stored.
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        size_t target = 0;
        switch (origin) {
        case aiOrigin_SET: target = offset; break;
        // A step backwards arrives as a wrapped unsigned value and the sum wraps back: position 10
        // plus the unsigned form of -4 gives 6.
        case aiOrigin_CUR: target = pos_ + offset; break;
        case aiOrigin_END: target = bytes_.size() - offset; break;
        default: return aiReturn_FAILURE;
        }
        // The exact end is a valid position, from which `Read` returns 0. Refusing anything beyond
        // it keeps `pos_` <= size, which the subtraction in `Read` relies on. A failed seek leaves
        // the position as it was.
        if (target > bytes_.size()) return aiReturn_FAILURE;
        pos_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return pos_; }
    size_t FileSize() const override { return bytes_.size(); }
    void Flush() override {}

private:
    std::span<const std::uint8_t> bytes_;
    size_t pos_ = 0;
};

class OneFileSystem : public Assimp::IOSystem {
public:
    OneFileSystem(std::string name, std::span<const std::uint8_t> bytes) : name_(std::move(name)), bytes_(bytes) {}
    bool Exists(const char* file) const override { return name_ == file; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override
    {
        // The name must match exactly, and modes containing 'w' are refused. Null is how Assimp
        // learns that a file can't be opened.
        if (name_ != file || std::strchr(mode, 'w')) return nullptr;
        // Each call gives a new stream that starts at position 0. It belongs to the caller until
        // handed back to `Close`, which deletes it.
        return new OneFileStream(bytes_);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    std::string name_;
    std::span<const std::uint8_t> bytes_;
};

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because `std::tolower` is undefined for negative values
    // other than EOF, which a plain char above 127 can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

glm::mat4 toGlm(const aiMatrix4x4& m)
{
    // Assimp is row-major, glm column-major.
    return glm::transpose(glm::make_mat4(&m.a1));
}

// Negates Z, so (1, 2, 3) becomes (1, 2, -3). It is its own inverse, and the animator uses the
// same matrix to get back to file space, so the two must stay equal.
const glm::mat4 kMirrorZ = glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);

// Carries the state of one import over the tree walks. It refers to the scene without owning it,
// so it must not outlive the Assimp importer that does.
struct Builder {
    const aiScene& scene;
    ImportedModel result;
    std::vector<std::shared_ptr<Material>> materials;
    // Bone name -> model to bone space in the bind pose.
    std::map<std::string, glm::mat4> inverseBinds;

    // Walks the tree with the accumulated transform and records a matrix for each bone that a mesh
    // names. `buildSkeleton` later treats exactly the nodes with these names as joints.
    void collectBones(const aiNode& node, const glm::mat4& parent)
    {
        const glm::mat4 global = parent * toGlm(node.mTransformation);
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const aiMesh* mesh = scene.mMeshes[node.mMeshes[i]];
            for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                const aiBone* bone = mesh->mBones[b];
                // Assimp's offset matrix goes from mesh space to bone space, but the vertices are
                // stored in model space. The inverse of the node's global transform is therefore
                // applied first, taking model to mesh. `emplace` keeps the first entry when
                // several meshes share a bone.
                inverseBinds.emplace(bone->mName.C_Str(), toGlm(bone->mOffsetMatrix) * glm::inverse(global));
            }
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c) collectBones(*node.mChildren[c], global);
    }

    // Adds a joint before it visits the children, which gives the parent-first order that the
    // animator's single pass over the joints needs. `parentJoint` is the index of the joint
    // directly above, or -1 if there is none.
    void buildSkeleton(const aiNode& node, const glm::mat4& parentGlobal, int parentJoint)
    {
        const glm::mat4 local = toGlm(node.mTransformation);
        const glm::mat4 global = parentGlobal * local;
        int self = parentJoint;
        auto bind = inverseBinds.find(node.mName.C_Str());
        if (bind != inverseBinds.end()) {
            // Created with the first joint, so a file without bones leaves the skeleton null, and
            // `buildMeshes` tests for that.
            if (!result.skeleton) result.skeleton = std::make_shared<Skeleton>();
            Skeleton::Joint joint;
            joint.name = node.mName.C_Str();
            joint.parent = parentJoint;
            joint.bindLocal = local;
            // Includes the plain nodes above a root joint, whose transforms would otherwise be
            // missing from the pose. The animator reads it only for joints with parent -1.
            joint.parentGlobal = parentGlobal;
            joint.inverseBind = bind->second;
            result.skeleton->joints().push_back(joint);
            self = static_cast<int>(result.skeleton->numJoints() - 1);
        } else {
            self = -1;  // a joint below a plain node starts a new root
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c) buildSkeleton(*node.mChildren[c], global, self);
    }

    // Converts all scene materials on the first call and shares them afterwards, so parts with the
    // same index get the same object. An index out of range gives null.
    std::shared_ptr<Material> material(unsigned index)
    {
        if (materials.empty()) {
            for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
                // This grey stays in place if the material has no diffuse colour, since the result
                // of the lookup isn't checked.
                aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
                aiGetMaterialColor(scene.mMaterials[i], AI_MATKEY_COLOR_DIFFUSE, &diffuse);
                auto channel = [](float v) {
                    // Clamps first so that a channel can't spill into its neighbour, then rounds
                    // to the nearest byte. For example 0.8 gives 204.5, cut to 204 (0xCC), so the
                    // default grey packs to 0xCCCCCC. Alpha is not carried over.
                    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
                };
                auto m = std::make_shared<ColorMaterial>((channel(diffuse.r) << 16) | (channel(diffuse.g) << 8) |
                                                         channel(diffuse.b));
                aiString name;
                if (scene.mMaterials[i]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m->setName(name.C_Str());
                materials.push_back(std::move(m));
            }
        }
        return index < materials.size() ? materials[index] : nullptr;
    }

    // Makes at most one mesh per node, with one sub-geometry for each triangle mesh the node
    // refers to. The node's whole transform is baked into the vertices, so the resulting mesh
    // needs no transform from the file.
    void buildMeshes(const aiNode& node, const glm::mat4& parent)
    {
        const glm::mat4 global = parent * toGlm(node.mTransformation);
        const glm::mat4 toScene = kMirrorZ * global;
        // Normals need the inverse transpose, or uneven scaling would tilt them off the surface.
        // It comes from `toScene`, so it includes the mirroring as well.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(toScene));
        auto geometry = std::make_shared<Geometry>();
        std::vector<std::shared_ptr<const SkinnedMesh::Skin>> skins;
        std::vector<std::shared_ptr<Material>> subMaterials;
        bool skinned = false;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const aiMesh* mesh = scene.mMeshes[node.mMeshes[i]];
            if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh->mNumVertices == 0) continue;
            std::vector<float> positions, normals, uvs;
            positions.reserve(mesh->mNumVertices * 3);
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D& p = mesh->mVertices[v];
                const glm::vec3 q = glm::vec3(toScene * glm::vec4(p.x, p.y, p.z, 1.0f));
                positions.insert(positions.end(), {q.x, q.y, q.z});
                if (mesh->HasNormals()) {
                    const aiVector3D& n = mesh->mNormals[v];
                    glm::vec3 m = normalMatrix * glm::vec3(n.x, n.y, n.z);
                    const float len = glm::length(m);
                    // A zero-length normal is left at zero, since dividing by its length would
                    // give NaN.
                    if (len > 0) m /= len;
                    normals.insert(normals.end(), {m.x, m.y, m.z});
                }
                if (mesh->HasTextureCoords(0)) {
                    uvs.insert(uvs.end(), {mesh->mTextureCoords[0][v].x, mesh->mTextureCoords[0][v].y});
                }
            }
            std::vector<std::uint32_t> indices;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                // Three corners are assumed by the insert below, so any other face is left out.
                if (face.mNumIndices != 3) continue;
                // Mirroring Z turns the winding round; swapping two corners turns it back.
                indices.insert(indices.end(), {face.mIndices[0], face.mIndices[2], face.mIndices[1]});
            }
            // Leaves before any of the lists grows. `skins`, `subMaterials` and the sub-geometries
            // get one entry each per part, so one index means the same part in all three.
            if (indices.empty()) continue;
            auto sub = std::make_shared<SubGeometry>();
            sub->assign(positions, normals, uvs, std::move(indices));

            auto skin = std::make_shared<SkinnedMesh::Skin>();
            if (mesh->HasBones() && result.skeleton) {
                skinned = true;
                // The rest position is kept apart from the geometry, because CPU skinning
                // overwrites the geometry's positions and must start from the originals each time.
                skin->bindPositions = positions;
                skin->bindNormals = sub->normals();
                // Each vertex owns a fixed run of `kInfluences` slots, starting at v * kInfluences
                // in both arrays. Unused slots keep weight 0, which the animator skips.
                const std::size_t slots = mesh->mNumVertices * SkinnedMesh::kInfluences;
                skin->joints.assign(slots, 0);
                skin->weights.assign(slots, 0.0f);
                // Assimp lists the vertices of each bone, while skinning needs the bones of each
                // vertex, so the weights are regrouped here.
                std::vector<std::vector<std::pair<float, std::uint16_t>>> influences(mesh->mNumVertices);
                for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                    const aiBone* bone = mesh->mBones[b];
                    auto joint = result.skeleton->jointIndex(bone->mName.C_Str());
                    // A bone with no matching node never became a joint, so its weights are
                    // dropped and the remaining ones are scaled up below.
                    if (!joint) continue;
                    for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                        const aiVertexWeight& weight = bone->mWeights[w];
                        if (weight.mVertexId < mesh->mNumVertices && weight.mWeight > 0)
                            influences[weight.mVertexId].emplace_back(weight.mWeight,
                                                                      static_cast<std::uint16_t>(*joint));
                    }
                }
                for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                    auto& list = influences[v];
                    // The weight comes first in the pair, so this puts the heaviest first and the
                    // cut on the next line drops the weakest.
                    std::sort(list.begin(), list.end(), std::greater<>());
                    if (list.size() > SkinnedMesh::kInfluences) list.resize(SkinnedMesh::kInfluences);
                    float total = 0;
                    for (const auto& [w, j] : list) total += w;
                    for (std::size_t k = 0; k < list.size(); ++k) {
                        // Brings the weights of a vertex back to a sum of 1. Weights 0.6 and 0.2
                        // total 0.8 and become 0.75 and 0.25. A vertex without influences never
                        // gets here, so there is no division by zero; its weights stay 0 and the
                        // animator shows it at its bind position.
                        skin->weights[v * SkinnedMesh::kInfluences + k] = list[k].first / total;
                        skin->joints[v * SkinnedMesh::kInfluences + k] = list[k].second;
                    }
                }
            }
            skins.push_back(std::move(skin));
            geometry->addSubGeometry(std::move(sub));
            subMaterials.push_back(material(mesh->mMaterialIndex));
        }
        if (!geometry->subGeometries().empty()) {
            std::shared_ptr<Mesh> mesh;
            // One part with bones is enough to make the whole node a `SkinnedMesh`.
            if (skinned) {
                mesh = std::make_shared<SkinnedMesh>(geometry, std::move(skins), subMaterials.front());
            } else {
                mesh = std::make_shared<Mesh>(geometry, subMaterials.front());
            }
            mesh->setName(node.mName.C_Str());
            auto& subMeshes = mesh->subMeshes();
            // The constructor took only the first material, so each part is given its own here.
            for (std::size_t i = 0; i < subMeshes.size() && i < subMaterials.size(); ++i)
                subMeshes[i].setMaterial(subMaterials[i]);
            result.meshes.push_back(std::move(mesh));
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c) buildMeshes(*node.mChildren[c], global);
    }

    // Turns each animation's ticks into milliseconds. A positive `frameRate` overrides the rate in
    // the file, and 25 ticks a second is used if neither is given. Values are not mirrored,
    // because joint transforms stay in file space until skinning.
    void buildAnimations(double frameRate)
    {
        for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
            const aiAnimation* anim = scene.mAnimations[a];
            const double ticksPerSecond = frameRate > 0               ? frameRate
                                          : anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond
                                                                      : 25.0;
            // At 24 ticks a second one tick is about 41.67 ms, so a duration of 48 ticks becomes
            // 2000 ms.
            const double msPerTick = 1000.0 / ticksPerSecond;
            auto state = std::make_shared<SkeletonAnimationState>();
            state->setName(anim->mName.length > 0 ? anim->mName.C_Str() : "default");
            state->setDurationMs(anim->mDuration * msPerTick);
            for (unsigned c = 0; c < anim->mNumChannels; ++c) {
                const aiNodeAnim* channel = anim->mChannels[c];
                // Tracks are keyed by node name, the same text that becomes the joint name.
                // Channels that share a name add their keys to one track.
                auto& track = state->tracks()[channel->mNodeName.C_Str()];
                for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
                    const auto& key = channel->mPositionKeys[k];
                    track.positions.push_back({key.mTime * msPerTick, {key.mValue.x, key.mValue.y, key.mValue.z}});
                }
                for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
                    const auto& key = channel->mRotationKeys[k];
                    // glm's constructor takes w first.
                    track.rotations.push_back(
                        {key.mTime * msPerTick, glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z)});
                }
                for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
                    const auto& key = channel->mScalingKeys[k];
                    track.scales.push_back({key.mTime * msPerTick, {key.mValue.x, key.mValue.y, key.mValue.z}});
                }
                auto byTime = [](const auto& x, const auto& y) { return x.timeMs < y.timeMs; };
                // Sampling does a binary search and reads the first and last key as the time
                // limits, so the keys must be in time order. The stable sort keeps keys with equal
                // times in file order.
                std::stable_sort(track.positions.begin(), track.positions.end(), byTime);
                std::stable_sort(track.rotations.begin(), track.rotations.end(), byTime);
                std::stable_sort(track.scales.begin(), track.scales.end(), byTime);
            }
            result.animations.push_back(std::move(state));
        }
    }
};

// Assimp reads an MD5 animation at 24 frames a second whatever the file says; the file's own
// "frameRate" line is taken here instead.
double md5FrameRate(std::span<const std::uint8_t> bytes)
{
    // Only the first 4096 bytes are searched, which avoids copying a whole animation to find one
    // header line.
    const std::string text(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 4096));
    const auto at = text.find("frameRate");
    if (at == std::string::npos) return 0;
    try {
        // 9 is the length of "frameRate", so parsing starts just behind the word: "frameRate 30"
        // yields 30. `std::stod` throws if no number follows, and then 0 is returned, which tells
        // `buildAnimations` to use the rate Assimp reports.
        const double rate = std::stod(text.substr(at + 9, 32));
        return std::isfinite(rate) && rate > 0 && rate <= 1000 ? rate : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Assimp's MD5 reader leaks the file's buffer when it gives up half-way, so the damage seen
// most (a cut-off file) is refused before it gets there.
void checkMd5Text(std::span<const std::uint8_t> bytes)
{
    static constexpr std::string_view kMagic = "MD5Version";
    std::size_t start = 0;
    while (start < bytes.size() && std::isspace(bytes[start])) ++start;
    // The length is compared first, so the view never reaches past the end of a short file.
    if (bytes.size() - start < kMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, kMagic.size()) != kMagic) {
        throw ImportError("not an MD5 file");
    }
    long depth = 0;
    bool quoted = false;
    for (std::uint8_t c : bytes) {
        if (c == 0) throw ImportError("MD5 file holds binary data");
        if (c == '"') quoted = !quoted;
        // Braces within quotes are part of a name and must not count towards the depth.
        if (quoted) continue;
        if (c == '{') ++depth;
        // Fails as soon as a section closes that was never opened, so "}{" is refused although its
        // braces balance.
        if (c == '}' && --depth < 0) throw ImportError("MD5 file has an unmatched brace");
    }
    if (depth != 0 || quoted) throw ImportError("MD5 file ends inside a section");
}

}  // namespace

bool ModelImporter::supports(const std::string& extension)
{
    const std::string ext = lower(extension);
    return ext == "obj" || ext == "3ds" || ext == "md5mesh" || ext == "md5anim";
}

ImportedModel ModelImporter::import(std::span<const std::uint8_t> bytes, const std::string& extension)
{
    const std::string ext = lower(extension);
    if (!supports(ext)) throw ImportError("unsupported model format: " + extension);
    if (bytes.empty()) throw ImportError("empty model file");

    if (ext == "md5mesh" || ext == "md5anim") checkMd5Text(bytes);

    // Assimp picks its reader with the help of the extension, so the invented name carries the
    // real one. The file system has to know it under the same name.
    const std::string name = "model." + ext;
    Assimp::Importer importer;
    importer.SetIOHandler(new OneFileSystem(name, bytes));  // the importer owns it
    // Keeps Assimp's weight limit equal to the number of slots a skin has per vertex.
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, SkinnedMesh::kInfluences);
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene =
        importer.ReadFile(name, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                                    aiProcess_LimitBoneWeights | aiProcess_SortByPType | aiProcess_FlipUVs);
    if (!scene || !scene->mRootNode) {
        throw ImportError("could not read " + ext + " model: " + importer.GetErrorString());
    }

    // The scene belongs to `importer`, so everything must be copied into the result before this
    // function returns.
    Builder builder{*scene, {}, {}, {}};
    builder.collectBones(*scene->mRootNode, glm::mat4(1.0f));
    builder.buildSkeleton(*scene->mRootNode, glm::mat4(1.0f), -1);
    const bool animationFile = ext == "md5anim";
    // An animation file's "meshes" are only a picture of its joints.
    if (!animationFile) builder.buildMeshes(*scene->mRootNode, glm::mat4(1.0f));
    builder.buildAnimations(animationFile ? md5FrameRate(bytes) : 0);
    // An animation file passes with animations alone; a file with neither meshes nor animations is
    // an error.
    if (builder.result.meshes.empty() && builder.result.animations.empty()) {
        throw ImportError(ext + " model holds no meshes");
    }
    // A member isn't moved automatically on return, so without `std::move` the vectors would be
    // copied.
    return std::move(builder.result);
}

}  // namespace torvane::scene3d
