/*
 * Packs a small project whose AWD model names its picture with a backslash and in other letter
 * case than the file on disk, then plays the package in process until the picture's green stands
 * at the sampled pixel. The model is assembled in memory from numbered blocks and written beside
 * its picture before packing, as the packer works from the files on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProjectPacker.hpp"
#include "e2e/PlayerRig.hpp"
#include "engine/PlayStatus.hpp"
#include "platform/raster/PictureCodec.hpp"
#include "platform/scene3d/AwdFixture.hpp"

namespace torvane::e2e {
namespace {

namespace fs = std::filesystem;
using testing::AwdFixture;

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 400 x 400 square facing the camera from both sides, its material a picture kept in a
// folder beside the model under a name of other case.
AwdFixture paintedSquare(const std::string& picturePath)
{
    // Later blocks refer to earlier ones by number: the material to texture 1, the mesh to
    // geometry 3 and material 2. Renumbering one means changing its users too.
    AwdFixture f;
    f.block(1, 82, AwdFixture::externalTexture("paint", picturePath));
    f.block(2, 81, AwdFixture::textureMaterial("painted", 1));
    // Four corners, four triangles: 0-1-2 and 0-2-3 fill the square, 0-2-1 and 0-3-2 repeat it
    // with the opposite winding, so culling back faces cannot hide it.
    f.block(3, 1,
            AwdFixture::geometry("square", {{{-200, -200, 0, 200, -200, 0, 200, 200, 0, -200, 200, 0},
                                             {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2},
                                             {},
                                             {}}}));
    f.block(4, 23, AwdFixture::mesh(0, "square", 3, {2}));
    return f;
}

TEST(PackedModel, AwdWithAPictureBesideItShowsThePicturesColourAfterPacking)
{
    const fs::path root = fs::temp_directory_path() / ("torvane-e2e-awd-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path project = root / "project";
    fs::create_directories(project);
    std::ofstream(project / "project.xml") << R"(<Plintor>
  <SetCamera x="0" y="0" z="-400" rotationX="0" rotationY="0" rotationZ="0"/>
  <Model name="car" fileName="Car.awd" x="0" y="0" z="0"/>
</Plintor>)";
    writeFile(project / "models" / "Car.awd", paintedSquare("Skins\\Paint.PNG").file());
    writeFile(project / "models" / "Skins" / "paint.png",
              raster::PictureCodec::encodePng(raster::Picture(8, 8, raster::Rgba{0, 255, 0, 255})));

    const ProjectPacker::Result packed = ProjectPacker::pack(project / "project.xml", root / "out");
    EXPECT_TRUE(packed.problems.empty()) << packed.problems.front();
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "models" / "skins" / "paint.png"));

    PlayerRig rig(root / "out");
    rig.start();
    // The engine is tested first because `rig.engine()` dereferences a pointer.
    ASSERT_TRUE(rig.framesUntil([&] { return rig.shell().engine() && rig.engine().playStatus() == PlayStatus::Play; }));
    ASSERT_FALSE(rig.shell().errorShown());
    raster::Rgba centre;
    // Every check draws a frame of its own through `captureFrame`, so 120 rounds advance the game
    // by about 240 frames.
    const bool green = rig.framesUntil(
        [&] {
            centre = rig.captureFrame().pixel(640, 360);
            return centre.g > 200 && centre.r < 60 && centre.b < 60;
        },
        120);
    EXPECT_TRUE(green) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    fs::remove_all(root);
}

}  // namespace
}  // namespace torvane::e2e
