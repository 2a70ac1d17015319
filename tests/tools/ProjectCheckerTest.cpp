/*
 * Packs small projects with deliberate mistakes and checks what ProjectPacker reports and whether
 * a package is left behind. Three outcomes are kept apart: findings, which stop the package only
 * under strict packing; problems, such as a missing picture, which always stop it; and errors,
 * which are thrown for documents that cannot be read. The tests write game.xml into a temporary
 * folder and pack it into the same output folder, so a second pack meets the package of the first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProjectPacker.hpp"

namespace fs = std::filesystem;

namespace torvane {
namespace {

// The folder name holds the process id and the test name, so tests running side by side do not
// share files. The picture is only the text "png", which is enough because these tests check that
// it is found and copied, not that it can be shown.
struct ProjectCheckerTest : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("torvane-check-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "project" / "textures");
        std::ofstream(folder / "project" / "textures" / "floor.png") << "png";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path project() const { return folder / "project" / "game.xml"; }
    fs::path package() const { return folder / "out" / "bin.dat"; }
    // The temporary stream closes at the end of the statement, so the document is complete on disk
    // before it is packed.
    void write(const std::string& text) const { std::ofstream(project(), std::ios::binary) << text; }
    // Three lines come before `body`, so its first line is line 4.
    ProjectPacker::Result pack(const std::string& body, ProjectPacker::Options options = ProjectPacker::Options()) const
    {
        write(
            "<Plintor>\n"
            "  <Material name=\"floor\" picture=\"floor.png\"/>\n"
            "  <Var var=\"push\" value=\"400\"/>\n" +
            body + "\n</Plintor>\n");
        return ProjectPacker::pack(project(), folder / "out", options);
    }
    // Returns the text of a packing error, or "no error" when packing succeeds, so a comparison
    // fails with a readable message. An exception of another type passes through and fails the
    // test.
    std::string errorOf(const fs::path& path) const
    {
        try {
            ProjectPacker::pack(path, folder / "out");
        } catch (const ProjectPacker::Error& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(ProjectCheckerTest, EachAuthoringMistakeIsOneFindingOnItsLine)
{
    const struct {
        const char* body;
        int line;
        const char* finding;
    } cases[] = {
        {"  <Cubee name=\"box\"/>", 4, "Cubee \"box\": no such command (did you mean Cube?)"},
        {"  <Cube name=\"box\" width=\"wide\"/>", 4, "Cube \"box\": width \"wide\" is not a number (it counts as 0)"},
        {"  <Sphere name=\"ball\">\n    <Force x=\"push * (2\" y=\"0\" z=\"0\" power=\"1\"/>\n  </Sphere>", 5,
         "Force: x \"push * (2\" is not a valid expression"},
        {"  <Sphere name=\"ball\">\n    <Force x=\"1\" y=\"0\" z=\"0\" power=\"pusj * 2\"/>\n  </Sphere>", 5,
         "Force: power \"pusj * 2\": pusj is not declared"},
        {"  <Sphere name=\"ball\">\n    <Impulse x=\"0\" y=\"1\" z=\"0\" power=\"strength\"/>\n  </Sphere>", 5,
         "Impulse: power \"strength\" is not a number, nor a declared variable"},
        {"  <Set var=\"pushh\" value=\"1\"/>", 4, "Set: var \"pushh\" is not declared"},
        {"  <Set var=\"push\" value=\"psh + 1\"/>", 4, "Set: value \"psh + 1\": psh is not declared"},
        {"  <Cube name=\"box\" texture=\"flor\"/>", 4,
         "Cube \"box\": texture \"flor\" is no material of this project (its materials: floor)"},
        {"  <Cube name=\"box\" visible=\"true\"/>", 4, "Cube \"box\": visible \"true\" is not 1 or 0"},
        {"  <Cube name=\"box\" Width=\"200\"/>", 4,
         "Cube \"box\": Width is no attribute of Cube (did you mean width?)"},
        {"  <Label name=\"score\" text=\"'Score: ' + push\"/>", 4,
         "Label \"score\": text \"'Score: ' + push\" is shown as written, quotes and all"},
        {"  <Level name=\"first\"/>\n  <Level name=\"second\">\n    <Timeout name=\"again\" "
         "seconds=\"2\"><Restart/></Timeout>\n  </Level>",
         6,
         "Timeout \"again\": runs when the game starts, whatever level is current, not when level \"second\" begins"},
        {"  <Cube name=\"2box\"/>", 4, "Cube \"2box\": name \"2box\" is no valid name"},
        {"  <Terrain name=\"hill\" heightMap=\"floor.png\" texturePicture=\"floor.png\"/>", 4,
         "Terrain \"hill\": no beachPicture, grassPicture, rockPicture, blendPicture: a terrain is built only with all "
         "six "
         "pictures, so it does not show"},
        {"  <Material name=\"stone\" picture=\"floor.png\" shadowType=\"soft\"/>", 4,
         "Material \"stone\": shadowType \"soft\" is no shadow type (Hard, Soft, Filtered, Triple Filtered or None)"},
        {"  <Material name=\"paint\" color=\"0xE04030\" fog=\"haze\"/>", 4,
         "Material \"paint\": fog \"haze\" shows only on a material with a picture; this one has none"},
    };
    for (const auto& c : cases) {
        const ProjectPacker::Result result = pack(c.body);
        // Exactly one finding is expected, so one mistake must not set off further reports about
        // the same element.
        ASSERT_EQ(result.findings.size(), 1u) << c.body << "\n" << ::testing::PrintToString(result.findings);
        const std::string& finding = result.findings.front();
        // A finding must begin with path, line and colon, while the message may stand anywhere
        // after that, so more text can follow it.
        const std::string where = project().string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(finding.substr(0, where.size()), where) << finding;
        EXPECT_NE(finding.find(c.finding), std::string::npos) << finding;
        // Findings are only told unless the packing is strict.
        EXPECT_TRUE(result.written) << c.body;
        EXPECT_TRUE(fs::exists(package())) << c.body;
    }
}

TEST_F(ProjectCheckerTest, SoundProjectsAndTheSamplesHaveNoFindings)
{
    // These forms must pass without a finding: a declared variable inside arithmetic, a sign
    // before it, a math call, and a function's own parameter, here amount, used in that function's
    // body.
    const ProjectPacker::Result result = pack(
        "  <Sphere name=\"ball\" texture=\"floor\" visible=\"1\" radius=\"2.5\">\n"
        "    <Force x=\"push*(2+1)\" y=\"-push\" z=\"0\" power=\"math.sqrt(push)\"/>\n"
        "  </Sphere>\n"
        "  <Function name=\"f\" amount=\"1\"><Increment var=\"push\" value=\"amount * 2\"/></Function>");
    EXPECT_EQ(result.findings, std::vector<std::string>{});
    for (const char* sample : {"hello-cube", "marbles", "menu", "lights", "island", "model"}) {
        const fs::path game = fs::path(TORVANE_EXAMPLES) / sample / "project.xml";
        EXPECT_EQ(ProjectPacker::pack(game, folder / sample).findings, std::vector<std::string>{}) << sample;
    }
}

TEST_F(ProjectCheckerTest, StrictPackingWritesNoPackageWhenThereAreFindingsAndRemovesAnOldOne)
{
    // The first pack leaves a package behind, so the checks below show that a strict failure
    // deletes it rather than merely not writing a new one.
    ASSERT_TRUE(pack("").written);
    ASSERT_TRUE(fs::exists(package()));
    const ProjectPacker::Result result =
        pack("  <Cube name=\"box\" width=\"wide\"/>", ProjectPacker::Options{.strict = true});
    EXPECT_EQ(result.findings.size(), 1u);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(fs::exists(package()));
}

TEST_F(ProjectCheckerTest, UnreadableProjectsAreErrorsWithTheirReasonAndLeaveNoPackage)
{
    ASSERT_TRUE(pack("").written);
    write("<Plintor>\n  <Cube name=\"box\">\n</Plintor>\n");
    EXPECT_NE(errorOf(project()).find(project().string() + ":3:3: XML error: "), std::string::npos)
        << errorOf(project());
    // A document that does not parse also removes the package of the earlier pack, so an old game
    // is not mistaken for the result of the new one.
    EXPECT_FALSE(fs::exists(package()));

    write("<?xml version=\"1.0\"?>\n<Project/>\n");
    EXPECT_NE(errorOf(project()).find(":2:2: XML root element should be \"Plintor\""), std::string::npos)
        << errorOf(project());

    // The message proposes project.xml inside the folder whether or not that file exists; here the
    // folder holds only game.xml.
    const fs::path dir = folder / "project";
    EXPECT_EQ(errorOf(dir),
              dir.string() + " is a folder; give the project document in it (" + (dir / "project.xml").string() + ")");
    EXPECT_EQ(errorOf(folder / "none.xml"), "cannot read " + (folder / "none.xml").string() + ": no such file");
    EXPECT_FALSE(fs::exists(package()));
}

// The output folder is the project folder, so floor.png is both source and target. It is still
// listed as copied, and its content must survive, which opening the target for writing before
// reading the source would destroy.
TEST_F(ProjectCheckerTest, AProjectPacksIntoItsOwnFolder)
{
    write("<Plintor><Material name=\"floor\" picture=\"floor.png\"/></Plintor>");
    const ProjectPacker::Result result = ProjectPacker::pack(project(), folder / "project");
    EXPECT_EQ(result.problems, std::vector<std::string>{});
    EXPECT_EQ(result.copied, std::vector<std::string>{"textures/floor.png"});
    EXPECT_TRUE(fs::exists(folder / "project" / "bin.dat"));
    std::ifstream in(folder / "project" / "textures" / "floor.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "png");
}

// Packing is not strict here, and still the missing file stops the package and removes the old
// one, unlike a finding.
TEST_F(ProjectCheckerTest, AMissingPictureIsAProblemAndNoPackageIsWritten)
{
    ASSERT_TRUE(pack("").written);
    const ProjectPacker::Result result = pack("  <Material name=\"wall\" picture=\"wall.png\"/>");
    ASSERT_EQ(result.problems.size(), 1u);
    // rfind with position 0 tests for a prefix only, so the message may go on after the file name.
    EXPECT_EQ(result.problems.front().rfind("asset file not found: textures/wall.png", 0), 0u)
        << result.problems.front();
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(fs::exists(package()));
}

}  // namespace
}  // namespace torvane
