/*
 * Checks that AwdReader turns .awd bytes into a model of parts, skeletons, clips and textures, and
 * that it refuses damaged bytes with ImportError. The tests build their input in memory with
 * AwdFixture, some then patch bytes of the result, and pass it to AwdReader::read. Patched offsets
 * follow the fixture's layout: a 12-byte file header with the compression kind at 7 and the body
 * length at 8 to 11, then blocks whose own 11-byte header keeps the length at 7 to 10. The
 * animation tests go on to bind a SkeletonAnimator, play a clip and read the moved vertices back
 * from the geometry.
 */
#include "platform/scene3d/import/AwdReader.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "platform/codec/Zlib.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/Mesh.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "platform/scene3d/AwdFixture.hpp"
#include "platform/scene3d/import/ImportError.hpp"
#include "platform/scene3d/import/SkeletonAnimationSet.hpp"
#include "platform/scene3d/import/SkeletonAnimator.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"

using namespace torvane;
using namespace torvane::scene3d;
using torvane::testing::AwdFixture;
using Bytes = AwdFixture::Bytes;

TEST(AwdReaderTest, SkinnedTriangleLoadsWithItsMaterialSkeletonAndClip)
{
    const AwdModel model = AwdReader::read(AwdFixture::skinnedTriangle().file());

    ASSERT_EQ(model.parts.size(), 1u);
    // The fixture writes joint and weight streams for this triangle, which is what makes the part
    // a SkinnedMesh and not a plain Mesh.
    auto mesh = std::dynamic_pointer_cast<SkinnedMesh>(model.parts[0]);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), "tri");
    EXPECT_EQ(mesh->geometry()->vertexCount(), 3u);
    EXPECT_EQ(mesh->geometry()->triangleCount(), 1u);
    const Bounds b = mesh->geometry()->bounds();
    EXPECT_EQ(b.min(), glm::vec3(0, 0, 0));
    EXPECT_EQ(b.max(), glm::vec3(4, 3, 0));
    auto red = std::dynamic_pointer_cast<ColorMaterial>(mesh->material());
    ASSERT_TRUE(red);
    EXPECT_EQ(red->name(), "red");
    EXPECT_EQ(red->color(), 0xFF0000u);

    ASSERT_TRUE(model.skeleton);
    ASSERT_EQ(model.skeleton->numJoints(), 1u);
    EXPECT_EQ(model.skeleton->joints()[0].name, "root");
    // No animator block claims the clip, so it is listed on the model itself, next to the file's
    // skeleton.
    ASSERT_EQ(model.animations.size(), 1u);
    EXPECT_EQ(model.animations[0]->name(), "wave");
    // Two frames of 500 ms each: the last frame's duration counts too.
    EXPECT_DOUBLE_EQ(model.animations[0]->durationMs(), 1000);
}

TEST(AwdReaderTest, PlayingTheClipMovesTheSkinnedVertices)
{
    const AwdModel model = AwdReader::read(AwdFixture::skinnedTriangle().file());
    auto set = std::make_shared<SkeletonAnimationSet>();
    set->addAnimation("wave", model.animations[0]);
    auto skinned = std::dynamic_pointer_cast<SkinnedMesh>(model.parts[0]);
    ASSERT_TRUE(skinned);
    skinned->setSkinning(SkinnedMesh::Skinning::Cpu);  // the pose lands in the live geometry
    SkeletonAnimator animator(set, model.skeleton);
    animator.bind(*model.parts[0]);
    auto mesh = std::static_pointer_cast<Mesh>(model.parts[0]);
    // This one reference serves all the checks below, so the test relies on update() rewriting the
    // sub-geometry in place, not swapping in another.
    const auto& sub = *mesh->geometry()->subGeometries()[0];

    ASSERT_TRUE(animator.play("wave"));
    animator.update(0);
    EXPECT_NEAR(sub.vertex(2).y, 3.0f, 1e-4);  // the first pose is the bind pose
    animator.update(250);
    // Vertex 2 rests at y 3 and the second pose lifts the root by 10, so half the blend gives 3 +
    // 5 = 8 and the whole of it 13.
    EXPECT_NEAR(sub.vertex(2).y, 8.0f, 1e-4);  // half-way to the second pose
    animator.update(500);
    EXPECT_NEAR(sub.vertex(2).y, 13.0f, 1e-4);
    // The poses differ only in y, so x must stay at its bind value.
    EXPECT_NEAR(sub.vertex(1).x, 4.0f, 1e-4);
}

TEST(AwdReaderTest, ContainersNestTheirMeshesAndKeepTheirTransforms)
{
    AwdFixture f;
    // Empty joints and weights make the fixture leave out both streams.
    f.block(1, 1, AwdFixture::geometry("g", {{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {}, {}}}));
    f.block(2, 22, AwdFixture::container(0, "car", 10, 0, 0));
    // Parent 2 is the container's block id, while parent 0 means top level. The wheel is therefore
    // a child of the car and does not count among the parts.
    f.block(3, 23, AwdFixture::mesh(2, "wheel", 1, {}, 0, 5, 0));
    f.block(4, 23, AwdFixture::mesh(0, "body", 1, {}));
    const AwdModel model = AwdReader::read(f.file());

    ASSERT_EQ(model.parts.size(), 2u);
    EXPECT_EQ(model.parts[0]->name(), "car");
    EXPECT_EQ(model.parts[0]->position(), glm::vec3(10, 0, 0));
    ASSERT_EQ(model.parts[0]->numChildren(), 1u);
    EXPECT_EQ(model.parts[0]->childAt(0)->name(), "wheel");
    // The position stays relative to the parent; added up with the car's it would be (10, 5, 0).
    EXPECT_EQ(model.parts[0]->childAt(0)->position(), glm::vec3(0, 5, 0));
    EXPECT_FALSE(std::dynamic_pointer_cast<SkinnedMesh>(model.parts[1]));  // no weights: a plain mesh
}

TEST(AwdReaderTest, ZlibBodyReadsLikeThePlainOne)
{
    Bytes plain = AwdFixture::skinnedTriangle().file();
    // Only the body is compressed. The 12 header bytes stay plain, since they say how to read the
    // rest.
    Bytes body(plain.begin() + 12, plain.end());
    Bytes packed = codec::Zlib::compress(body);
    Bytes file(plain.begin(), plain.begin() + 12);
    file[7] = 1;
    // The header's length must be that of the packed bytes, not of the plain body, so it is
    // rewritten in little-endian order.
    const auto n = static_cast<std::uint32_t>(packed.size());
    for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    file.insert(file.end(), packed.begin(), packed.end());

    const AwdModel model = AwdReader::read(file);
    ASSERT_EQ(model.parts.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<Mesh>(model.parts[0])->geometry()->vertexCount(), 3u);
}

TEST(AwdReaderTest, LzmaBodyInEitherLayoutReadsLikeThePlainOne)
{
    for (bool shortSize : {false, true}) {
        SCOPED_TRACE(shortSize ? "4-byte size" : "8-byte size");
        const AwdModel model = AwdReader::read(AwdFixture::lzma(AwdFixture::skinnedTriangle().file(), shortSize));
        ASSERT_EQ(model.parts.size(), 1u);
        EXPECT_EQ(std::static_pointer_cast<Mesh>(model.parts[0])->geometry()->vertexCount(), 3u);
        ASSERT_EQ(model.animations.size(), 1u);
        EXPECT_EQ(model.animations[0]->name(), "wave");
    }
}

TEST(AwdReaderTest, DamagedLzmaBodiesAreRefused)
{
    const Bytes good = AwdFixture::lzma(AwdFixture::skinnedTriangle().file(), false);
    // The header is kept whole and still states the full packed length, so half of the file is
    // missing against its own claim.
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    Bytes badProperties = good;
    // The first body byte packs three LZMA settings as (pb * 5 + lp) * 9 + lc, which stays below 9
    // * 5 * 5 = 225, so 230 can't be valid.
    badProperties[12] = 230;
    Bytes hugeDictionary = good;
    for (int i = 1; i < 5; ++i) hugeDictionary[12 + i] = 0xFF;  // a 4 GiB dictionary
    Bytes claimsTooMuch = good;
    // The 8-byte size starts at body offset 5, so offset 8 is its fourth byte and 0x7F there adds
    // 0x7F000000 bytes.
    claimsTooMuch[12 + 8] = 0x7F;  // a stated size of 2 GiB, past the limit
    for (const Bytes* bad : {&truncated, &badProperties, &hugeDictionary, &claimsTooMuch})
        EXPECT_THROW(AwdReader::read(*bad), ImportError);
}

TEST(AwdReaderTest, EachAnimatorDrivesThePartsItNamesOnItsOwnSkeleton)
{
    const AwdModel model = AwdReader::read(AwdFixture::twoAnimators().file());
    ASSERT_EQ(model.parts.size(), 2u);
    ASSERT_EQ(model.animators.size(), 2u);
    // Both clips are reached through an animator's set, so none is left over for the model's own
    // list.
    EXPECT_TRUE(model.animations.empty());
    const auto& left = model.animators[0];
    const auto& right = model.animators[1];
    EXPECT_EQ(left.name, "leftAnimator");
    ASSERT_EQ(left.targets.size(), 1u);
    // Targets are the same objects as the parts, not copies, so posing a target changes what the
    // model shows.
    EXPECT_EQ(left.targets[0], model.parts[0]);
    // The left skeleton is not the last one in the file, so this fails if the reader gives every
    // animator the last skeleton it met.
    EXPECT_EQ(left.skeleton->joints()[0].name, "leftRoot");
    ASSERT_EQ(left.animations.size(), 1u);
    EXPECT_EQ(left.animations[0]->name(), "lift");
    ASSERT_EQ(right.targets.size(), 1u);
    EXPECT_EQ(right.targets[0], model.parts[1]);
    EXPECT_EQ(right.skeleton->joints()[0].name, "rightRoot");
    EXPECT_EQ(right.animations[0]->name(), "slide");

    // Each animator moves its own part only.
    for (const auto& part : model.parts)
        std::dynamic_pointer_cast<SkinnedMesh>(part)->setSkinning(SkinnedMesh::Skinning::Cpu);
    // Both parts were switched to CPU skinning above, so a wrongly driven right part would show up
    // in its vertices too.
    auto set = std::make_shared<SkeletonAnimationSet>();
    set->addAnimation("lift", left.animations[0]);
    SkeletonAnimator animator(set, left.skeleton);
    animator.bind(left.targets);
    ASSERT_TRUE(animator.play("lift"));
    animator.update(0);
    animator.update(500);
    const auto& lifted = *std::static_pointer_cast<Mesh>(model.parts[0])->geometry()->subGeometries()[0];
    const auto& still = *std::static_pointer_cast<Mesh>(model.parts[1])->geometry()->subGeometries()[0];
    EXPECT_NEAR(lifted.vertex(0).y, 10.0f, 1e-4);
    EXPECT_NEAR(still.vertex(0).y, 0.0f, 1e-4);
}

TEST(AwdReaderTest, AnimatorNamingWhatIsNotInTheFileIsSkipped)
{
    AwdFixture f = AwdFixture::skinnedTriangle();
    // Clip 7 exists and 99 does not. Each animator below has just one bad reference, 42 for the
    // skeleton or 43 for the set, so each is skipped for its own reason.
    f.block(8, 113, AwdFixture::animationSet("set", {7, 99}));
    f.block(9, 122, AwdFixture::animator("noSkeleton", 42, 8, {3}));
    f.block(10, 122, AwdFixture::animator("noSet", 4, 43, {3}));
    const AwdModel model = AwdReader::read(f.file());
    EXPECT_TRUE(model.animators.empty());
    ASSERT_EQ(model.animations.size(), 1u);  // the clip plays on the file's skeleton as before
}

TEST(AwdReaderTest, UnknownBlocksAreSkippedByTheirLength)
{
    AwdFixture f = AwdFixture::skinnedTriangle();
    // Block 10 starts right after these 17 bytes, so its header is found only if the reader steps
    // over exactly the stated length.
    f.block(9, 200, Bytes(17, 0xEE));
    f.block(10, 41, Bytes(3, 0x01));  // a light the model does not need, too short to be one
    EXPECT_EQ(AwdReader::read(f.file()).parts.size(), 1u);
}

TEST(AwdReaderTest, DamagedFilesAreRefusedWithAReason)
{
    using Damage = std::function<Bytes()>;
    // Builds a file with one geometry, a mesh that uses it and a skeleton of a single joint, so
    // that 0 is the only valid joint index. A nonzero claimedSubs replaces the true sub-geometry
    // count.
    auto triangle = [](AwdFixture::Sub sub, std::uint16_t claimedSubs = 0) {
        AwdFixture f;
        f.block(1, 1, AwdFixture::geometry("g", {sub}, claimedSubs));
        f.block(2, 23, AwdFixture::mesh(0, "m", 1, {}));
        f.block(3, 101, AwdFixture::skeleton({{"root", 0}}));
        return f.file();
    };
    // The cases copy this and spoil one thing, so the reason they get can come from that change
    // alone.
    const AwdFixture::Sub good{{0, 0, 0, 4, 0, 0, 0, 3, 0}, {0, 1, 2}, {}, {}};
    struct Case {
        const char* name;
        Damage bytes;
        // A part of the expected message, not the whole of it.
        const char* reason;
    };
    const Case cases[] = {
        {"too short for a header",
         [] {
             return Bytes{'A', 'W', 'D'};
         },
         "not an awd file"},
        {"another format", [] { return Bytes(20, 'x'); }, "not an awd file"},
        {"version 3",
         [] {
             Bytes b = AwdFixture::skinnedTriangle().file();
             // Byte 3, right after the letters AWD, is the major version.
             b[3] = 3;
             return b;
         },
         "version 3"},
        {"unknown compression",
         [] {
             Bytes b = AwdFixture::skinnedTriangle().file();
             b[7] = 9;
             return b;
         },
         "compression"},
        {"cut off inside a block",
         [] {
             Bytes b = AwdFixture::skinnedTriangle().file();
             // The lengths stated in the header and in the last block are left as they were, so
             // both now reach past the data.
             b.resize(b.size() - 5);
             return b;
         },
         "past the end of the file"},
        {"block length lies",
         [] {
             Bytes b = AwdFixture::skinnedTriangle().file();
             // Setting the two low bytes turns the red material's length of 25 into 65535.
             b[12 + 7] = 0xFF;  // the first block's length
             b[12 + 8] = 0xFF;
             return b;
         },
         "past the end of the file"},
        {"sub-geometry count past the end", [&] { return triangle(good, 5000); }, "count past the end"},
        {"triangle index past the vertices",
         [&] {
             auto bad = good;
             bad.indices = {0, 1, 7};
             return triangle(bad);
         },
         "triangle index 7"},
        {"index count not whole triangles",
         [&] {
             auto bad = good;
             bad.indices = {0, 1};
             return triangle(bad);
         },
         "triangle indices"},
        {"joint index past the skeleton",
         [&] {
             auto bad = good;
             // Three joints and three weights match the three vertices, so only the index 3 is at
             // fault.
             bad.joints = {0, 0, 3};
             bad.weights = {1, 1, 1};
             return triangle(bad);
         },
         "joint index 3"},
        {"weights and joints disagree",
         [&] {
             auto bad = good;
             bad.joints = {0, 0, 0};
             bad.weights = {1, 1};
             return triangle(bad);
         },
         "joint weights"},
        {"positions not whole vertices",
         [&] {
             auto bad = good;
             // Nine floats become eight, which is no multiple of three.
             bad.positions.pop_back();
             return triangle(bad);
         },
         "positions"},
        {"string longer than its block",
         [] {
             AwdFixture f;
             Bytes mesh = AwdFixture::mesh(0, "m", 0, {});
             // The name follows the 4-byte parent id and a matrix of 12 floats, 48 bytes. Its
             // length becomes 0x7FFF = 32767, far more than the block holds.
             mesh[4 + 48] = 0xFF;  // the name's length
             mesh[4 + 49] = 0x7F;
             f.block(1, 23, mesh);
             return f.file();
         },
         "runs past its end"},
        {"nothing to show",
         [] {
             AwdFixture f;
             // The file is well formed but has no block that yields a part.
             f.block(1, 255, Bytes{0, 0, 0, 0});
             return f.file();
         },
         "no meshes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AwdReader::read(c.bytes());
            ADD_FAILURE() << "read a damaged file";
        } catch (const ImportError& error) {
            // The message must name the right fault, as a file refused for another reason would
            // hide a check that no longer works.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(AwdReaderTest, EveryCutOfAGoodFileFailsCleanlyOrReads)
{
    const Bytes whole = AwdFixture::skinnedTriangle().file();
    // Starts at the empty file and stops one byte short of the whole.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            // Either outcome is fine here. An exception of another type is not caught and fails
            // the test.
            AwdReader::read(cut);
        } catch (const ImportError&) {
        }
    }
}

TEST(AwdReaderTest, PictureFilesBesideTheModelAreListedWithTheTextureTheirMaterialShows)
{
    struct Case {
        const char* path;
        const char* listed;  // null: refused
    };
    // Backslashes become slashes in the listed path. Paths that climb out of the model's folder,
    // start at the root or name a drive are refused.
    for (const Case& c : {Case{"skins\\car.png", "skins/car.png"}, Case{"car.png", "car.png"},
                          Case{"../car.png", nullptr}, Case{"/etc/car.png", nullptr}, Case{"c:/car.png", nullptr}}) {
        SCOPED_TRACE(c.path);
        AwdFixture f;
        f.block(1, 82, AwdFixture::externalTexture("paint", c.path));
        f.block(2, 81, AwdFixture::textureMaterial("painted", 1));
        f.block(3, 1, AwdFixture::geometry("triangle", {{{0, 0, 0, 4, 0, 0, 0, 3, 0}, {0, 1, 2}, {}, {}}}));
        f.block(4, 23, AwdFixture::mesh(0, "tri", 3, {2}));
        const AwdModel model = AwdReader::read(f.file());
        // A refused path costs only the picture: the mesh still loads.
        ASSERT_EQ(model.parts.size(), 1u);
        auto mesh = std::dynamic_pointer_cast<Mesh>(model.parts[0]);
        ASSERT_TRUE(mesh);
        if (!c.listed) {
            EXPECT_TRUE(model.textureFiles.empty());
            continue;
        }
        ASSERT_EQ(model.textureFiles.size(), 1u);
        EXPECT_EQ(model.textureFiles[0].path, c.listed);
        auto material = std::dynamic_pointer_cast<TextureMaterial>(mesh->material());
        ASSERT_TRUE(material);
        // The list and the material share one texture object, so a picture put into the listed
        // texture reaches the material.
        EXPECT_EQ(material->texture(), model.textureFiles[0].texture);
        // No picture file is given to the reader, so the texture holds a single white pixel for
        // now.
        EXPECT_EQ(material->texture()->pixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    }
}
