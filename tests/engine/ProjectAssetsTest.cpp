/*
 * Checks how the files a project needs are found: `GetAssetsXml` reduces the project document to a
 * flat list of asset elements, and `GetAssetFiles` turns that list into file names. The tests
 * follow the same path, loading XML into the fixture's document, building the description and
 * reading names or files from it. The last two tests cover the rules on single names: which
 * extensions count as assets, which relative paths are accepted and which folder a file belongs
 * to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/AssetPath.hpp"
#include "engine/IntelliSense.hpp"
#include "engine/ProjectAssets.hpp"

namespace torvane {
namespace {

struct ProjectAssetsTest : ::testing::Test {
    pugi::xml_document project;
    void load(const char* text) { ASSERT_TRUE(project.load_string(text)); }
    // Builds the asset description of the loaded project. The result is a document of its own, and
    // a caller that uses its nodes must keep the returned pointer alive, since pugixml nodes are
    // mere handles into their document.
    std::unique_ptr<pugi::xml_document> description(pugi::xml_node extra = {})
    {
        return ProjectAssets::GetAssetsXml(project.document_element(), IntelliSense::intelliSense(), extra);
    }
};

// Joins each child's tag and id, so `<Level id="3"/>` reads as "Level3" and one comparison covers
// both order and identity. A missing id adds nothing, because pugixml gives an empty string for
// it.
std::vector<std::string> childNames(pugi::xml_node node)
{
    std::vector<std::string> names;
    for (pugi::xml_node child : node.children())
        names.push_back(std::string(child.name()) + child.attribute("id").value());
    return names;
}

// `Cube` names no file and is dropped. `If` is dropped too, yet the sound inside it is lifted to
// the top level. `Model` 5 shows up several times: as an entry of its own and within the copies of
// `Model` 4 and `Level` 3.
TEST_F(ProjectAssetsTest, DescriptionFlattensAssetElementsInDocumentOrder)
{
    load(R"(<Plintor guid="PG" id="1">
              <Cube id="2"/>
              <Level id="3" name="one">
                <Model id="4" fileName="a.obj"><Model id="5" fileName="b.obj"/></Model>
                <If id="6"><LoadSound id="7" fileName="s.mp3"/></If>
              </Level>
            </Plintor>)");
    // Serialises the project before the description is built. The same text afterwards proves that
    // the source document was copied from and not altered.
    const std::string before = [&] {
        std::ostringstream o;
        project.save(o);
        return o.str();
    }();
    const auto assets = description();
    const pugi::xml_node root = assets->document_element();

    EXPECT_STREQ(root.name(), "Plintor");
    EXPECT_STREQ(root.attribute("guid").value(), "PG");
    // The guid is the one attribute carried over; the root's id is left behind.
    EXPECT_EQ(std::distance(root.attributes_begin(), root.attributes_end()), 1);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"Level3", "Model4", "Model5", "LoadSound7"}));
    // Nested asset elements are also kept inside their ancestor's copy.
    EXPECT_TRUE(root.child("Level").child("Model").child("Model"));
    EXPECT_TRUE(root.find_child_by_attribute("Model", "id", "4").child("Model"));
    std::ostringstream after;
    project.save(after);
    EXPECT_EQ(after.str(), before);
}

TEST_F(ProjectAssetsTest, AnAssetFarDownADeepDocumentIsFoundWithoutRecursion)
{
    // Deep enough that a walk using one stack frame per level would be likely to overflow the
    // stack, so the search has to be iterative.
    constexpr int kDepth = 500000;
    std::string text = "<Plintor guid=\"G\">";
    for (int i = 0; i < kDepth; ++i) text += "<If>";
    text += R"(<Model id="7" fileName="a.obj"/>)";
    for (int i = 0; i < kDepth; ++i) text += "</If>";
    load((text + "</Plintor>").c_str());
    EXPECT_EQ(childNames(description()->document_element()), (std::vector<std::string>{"Model7"}));
}

TEST_F(ProjectAssetsTest, ExtraElementComesLast)
{
    load(R"(<Plintor guid="G"><Model id="2" fileName="a.obj"/></Plintor>)");
    pugi::xml_document extra;
    extra.load_string(R"(<Joystick id="9" picture="stick.png"/>)");
    const auto assets = description(extra.document_element());
    EXPECT_EQ(childNames(assets->document_element()), (std::vector<std::string>{"Model2", "Joystick9"}));
}

TEST_F(ProjectAssetsTest, AssetFilesAreSortedDistinctLowerCasedAndFiltered)
{
    load(R"(<Plintor guid="G">
              <Model fileName="Car.OBJ" picture="skin.png">
                <Model fileName="car.obj" normalMap="bump.JPG"/>
              </Model>
              <SkyBox left="l.jpg" right="r.jpg" front="f.gif" back="" top="t.jpg" bottom="b.jpg"/>
              <Terrain heightMap="h.png" lightMap="leave.png" secondaryUV="uv.png"/>
              <LoadSound fileName="boom.wav"/>
              <LoadSound fileName="music.mp3"/>
              <LoadAnimation fileName="walk.md5anim"/>
              <Video videoURL="clip.mp3"/>
              <Material picture="noext"/>
            </Plintor>)");
    const auto assets = description();
    // "Car.OBJ" and "car.obj" merge into one entry, and "bump.JPG" becomes "bump.jpg". Dropped are
    // the gif and the wav for their extension, "noext" for having none, the empty `back`, and
    // "leave.png" because the caller excludes it. "clip.mp3" is absent despite an allowed
    // extension, so `videoURL` is not a source of files.
    EXPECT_EQ(ProjectAssets::GetAssetFiles(assets->document_element(), {"leave.png"}),
              (std::vector<std::string>{"b.jpg", "bump.jpg", "car.obj", "h.png", "l.jpg", "music.mp3", "r.jpg",
                                        "skin.png", "t.jpg", "uv.png", "walk.md5anim"}));
}

// The text after the last dot decides, in any letter case: "x.y.Png" passes and "a.jpg.txt" does
// not. A bare "jpg" has no dot and "a." has nothing after it, so both fail.
TEST(ProjectAssetsExtensionTest, AllowedExtensionsAreTheAssetKinds)
{
    for (const char* name : {"a.jpg", "A.PNG", "s.mp3", "m.obj", "m.3ds", "m.md5mesh", "m.md5anim", "m.awd", "x.y.Png"})
        EXPECT_TRUE(ProjectAssets::IsAllowedFileExtention(name)) << name;
    for (const char* name : {"a.gif", "s.wav", "jpg", "", "a.jpg.txt", "a."})
        EXPECT_FALSE(ProjectAssets::IsAllowedFileExtention(name)) << name;
}

// Two dots matter only as a whole path segment: "..a.png" and "a..b.png" are ordinary names.
// "sub/.." is refused although it would not climb above the folder, and so are backslashes, colons
// and a leading slash.
TEST(AssetPathTest, RelativeNamesStayInsideTheirFolder)
{
    for (const char* name : {"a.png", "sub/a.png", "./a.png", "a..b.png", "..a.png"})
        EXPECT_TRUE(AssetPath::isSafeRelative(name)) << name;
    // Held as `std::string` because one name contains a null character. The explicit length of 6
    // keeps what follows it; a plain C string would end after "a" and test something else.
    for (const std::string& name :
         std::vector<std::string>{"", "../a.png", "sub/../../a.png", "sub/..", "/etc/passwd", "sub\\a.png", "c:a.png",
                                  "http://h/a.png", std::string("a\0.png", 6)})
        EXPECT_FALSE(AssetPath::isSafeRelative(name)) << name;

    // The relative part is lower-cased before it is joined to the folder, subfolder included. A
    // name that is refused gives no path at all.
    EXPECT_EQ(AssetPath::resolve("out/textures", "Sub/A.PNG"), std::filesystem::path("out/textures/sub/a.png"));
    EXPECT_EQ(AssetPath::resolve("out/textures", "../a.png"), std::nullopt);
    EXPECT_TRUE(AssetPath::isRemote("HTTPS://host/a.png"));
    EXPECT_FALSE(AssetPath::isRemote("ftp://host/a.png"));
    EXPECT_EQ(AssetPath::folderOf("a.JPG"), "textures");
    EXPECT_EQ(AssetPath::folderOf("a.md5anim"), "models");
    EXPECT_EQ(AssetPath::folderOf("a.mp3"), "sounds");
    EXPECT_EQ(AssetPath::folderOf("a.wav"), std::nullopt);
}

}  // namespace
}  // namespace torvane
