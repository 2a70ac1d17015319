/*
 * Packs projects written to a temporary folder and reads the output back: the package, the copied
 * assets, and the problems or errors reported. Inputs go under the project folder, and pack()
 * turns its game.xml into the out folder. The last part builds AWD models in memory to check that
 * pictures named inside a model are found and copied along with it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProjectPacker.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/scene3d/AwdFixture.hpp"
#include "script/PackageScript.hpp"

namespace fs = std::filesystem;

namespace torvane {
namespace {

struct ProjectPackerTest : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        // One folder per process: other builds run these tests at the same time.
        folder =
            fs::temp_directory_path() / ("torvane-pack-" + std::to_string(getpid()) + "-" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "project");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Missing parent folders are made first, so nested asset paths can be given directly. A path
    // starting with ".." lands beside the project but still inside the test's folder, and is
    // removed with it.
    void write(const fs::path& relative, const std::string& text)
    {
        const fs::path path = folder / "project" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a missing copy shows up as a
    // failed comparison.
    std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ProjectPacker::Result pack() { return ProjectPacker::pack(folder / "project" / "game.xml", folder / "out"); }
};

TEST_F(ProjectPackerTest, WritesAPackageThePlayerReadsAndCopiesAssetsLowerCased)
{
    write("game.xml", R"(<Plintor>
        <Material name="wall" picture="Wall.png"/>
        <Material name="floor" picture="Sub/Floor.JPG"/>
        <LoadSound name="boom" fileName="Boom.mp3"/>
        <Material name="anim" picture="anim.gif"/>
      </Plintor>)");
    // The case on disk differs from the case in the document: "Wall.png" has to find WALL.png, and
    // "Sub/Floor.JPG" has to find sub/floor.jpg.
    write("textures/WALL.png", "wall");
    write("textures/sub/floor.jpg", "floor");
    write("Boom.mp3", "boom");  // beside the project when not in its kind's folder

    const ProjectPacker::Result result = pack();
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    // The list is in order of output path, not document order. The gif is neither copied nor
    // reported missing, though no such file exists.
    EXPECT_EQ(result.copied,
              (std::vector<std::string>{"sounds/boom.mp3", "textures/sub/floor.jpg", "textures/wall.png"}));
    EXPECT_EQ(read(folder / "out/textures/wall.png"), "wall");
    EXPECT_EQ(read(folder / "out/textures/sub/floor.jpg"), "floor");
    EXPECT_EQ(read(folder / "out/sounds/boom.mp3"), "boom");

    // The bytes stay in a named variable because the view passed to read only points into them.
    const std::string bytes = read(folder / "out/bin.dat");
    const ProjectPackage package =
        ProjectPackage::read(codec::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // The program travels as text, the translator's own output.
    EXPECT_NE(PackageScript::unwrap(package.data).find("CreationComplete"), std::string_view::npos);
    const pugi::xml_node assets = package.assets->document_element();
    // The document gives no guid, so packing adds one in the usual text form: 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(std::string(assets.attribute("guid").value()).size(), 36u);
    // The stamped ids travel with the description, so the program finds its nodes.
    EXPECT_STREQ(assets.first_child().attribute("id").value(), "2");
    EXPECT_STREQ(assets.last_child().name(), "Material");
}

TEST_F(ProjectPackerTest, AssetNamesThatLeaveTheirFolderAreRefusedAndMissingFilesReported)
{
    write("game.xml", R"(<Plintor>
        <Material name="a" picture="../secret.png"/>
        <Material name="b" picture="/etc/x.png"/>
        <Material name="c" picture="sub\x.png"/>
        <Material name="d" picture="gone.png"/>
      </Plintor>)");
    // The file really exists where the first name points, so its absence from the output comes
    // from the refusal and not from a failed search.
    write("../secret.png", "secret");

    const ProjectPacker::Result result = pack();
    EXPECT_TRUE(result.copied.empty());
    // Problems come in order of asset name rather than document order, so gone.png stands before
    // the name with the backslash. The three refused names climb out of the folder, start at the
    // root, and use a backslash.
    EXPECT_EQ(result.problems,
              (std::vector<std::string>{"refused asset name \"../secret.png\"", "refused asset name \"/etc/x.png\"",
                                        "asset file not found: textures/gone.png (looked in " +
                                            (folder / "project" / "textures").string() + " and " +
                                            (folder / "project").string() + ")",
                                        "refused asset name \"sub\\x.png\""}));
    EXPECT_FALSE(fs::exists(folder / "out/secret.png"));
    // A game that would miss its files is not packed.
    EXPECT_FALSE(fs::exists(folder / "out/bin.dat"));
}

TEST_F(ProjectPackerTest, DocumentsThatCannotBePackedAreErrors)
{
    // 50000 nested groups lie far past the limit of 256. A walk that recursed once per level
    // without a limit could exhaust the stack here instead of giving an error.
    std::string deep = "<Plintor>";
    for (int i = 0; i < 50000; ++i) deep += "<Group>";
    for (int i = 0; i < 50000; ++i) deep += "</Group>";
    deep += "</Plintor>";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"<Plintor><Cube></Plintor>", "game.xml:1:18: XML error: Start-end tags mismatch"},
        {"<Project/>", "XML root element should be \"Plintor\""},
        {deep, "the project nests more than 256 levels"},
    };
    // The mismatch is at column 18 because "<Plintor><Cube>" takes 15 characters and "</" two
    // more, which puts the closing name next.
    for (const auto& c : cases) {
        write("game.xml", c.text);
        try {
            pack();
            // Reached only when pack() returns normally, which is itself the failure.
            ADD_FAILURE() << c.text.substr(0, 80);
        } catch (const ProjectPacker::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_FALSE(fs::exists(folder / "out/bin.dat")) << c.message;
    }
    EXPECT_THROW(ProjectPacker::pack(folder / "nowhere.xml", folder / "out"), ProjectPacker::Error);
}

}  // namespace
}  // namespace torvane

namespace torvane {
namespace {

using testing::AwdFixture;

// Builds a model file whose single mesh uses one material per picture. Each picture takes two ids,
// the texture and then the material that refers to it. Three pictures give textures 1, 3 and 5 and
// materials 2, 4 and 6, followed by the geometry as 7 and the mesh as 8. The ids must stay
// distinct because the blocks refer to each other by them.
AwdFixture::Bytes modelNaming(const std::vector<std::string>& pictures)
{
    AwdFixture f;
    std::uint32_t id = 1;
    std::vector<std::uint32_t> materials;
    for (const std::string& picture : pictures) {
        f.block(id, 82, AwdFixture::externalTexture("paint", picture));
        f.block(id + 1, 81, AwdFixture::textureMaterial("painted", id));
        materials.push_back(id + 1);
        id += 2;
    }
    f.block(id, 1, AwdFixture::geometry("tri", {{{0, 0, 0, 4, 0, 0, 0, 3, 0}, {0, 1, 2}, {}, {}}}));
    f.block(id + 1, 23, AwdFixture::mesh(0, "tri", id, materials));
    return f.file();
}

TEST_F(ProjectPackerTest, PicturesAnAwdNamesBesideItAreCopiedWithIt)
{
    write("game.xml", R"(<Plintor><Model name="car" fileName="Cars/Car.awd"/></Plintor>)");
    // A backslash inside a model's picture name works as a folder separator, while the same
    // character in a name from the project document is refused.
    const auto model = modelNaming({"Skins\\Paint.PNG", "../../../secret.png", "missing.png"});
    write("models/Cars/Car.awd", std::string(model.begin(), model.end()));
    write("models/Cars/Skins/PAINT.png", "paint");
    write("secret.png", "secret");

    const ProjectPacker::Result result = pack();
    // The picture sits where the player looks for it: beside the model, lower-cased.
    EXPECT_EQ(read(folder / "out/models/cars/skins/paint.png"), "paint");
    EXPECT_EQ(result.copied, (std::vector<std::string>{"models/cars/car.awd", "models/cars/skins/paint.png"}));
    // A name that leaves the model's folder is not followed; a missing one is reported.
    EXPECT_FALSE(fs::exists(folder / "out/secret.png"));
    EXPECT_FALSE(fs::exists(folder / "out/models/secret.png"));
    // Only the missing picture is reported; the name that climbs out of the folder is passed over
    // without a problem of its own.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("missing.png"), std::string::npos) << result.problems[0];
}

}  // namespace
}  // namespace torvane
