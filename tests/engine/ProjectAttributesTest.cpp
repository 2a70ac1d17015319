/*
 * Checks the bookkeeping attributes of a project document: stamping ids and guids on its elements,
 * validating its root, producing copies without the engine's own attributes, and setting name
 * counters from its contents. Ids come from a counter inside the `ProjectAttributes` instance, so
 * each fixture test starts with its own. The name counters are reached through static `Utils`
 * calls instead and are shared by the whole process. Most checks compare single attributes, while
 * those on copies compare the serialised text of the tree.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/IntelliSense.hpp"
#include "engine/ProjectAttributes.hpp"
#include "engine/Utils.hpp"

namespace torvane {
namespace {

struct ProjectAttributesTest : ::testing::Test {
    ProjectAttributes attributes{IntelliSense::intelliSense()};
    pugi::xml_document document;
    // Returns a handle into the fixture's document, so a second load makes earlier nodes invalid.
    // `EXPECT_TRUE` is needed here because the `ASSERT` forms can't be used in a function that
    // returns a value.
    pugi::xml_node load(const char* text)
    {
        EXPECT_TRUE(document.load_string(text));
        return document.document_element();
    }
};

// Raw format adds no indentation or line breaks. As default pugixml parsing also discards text
// made up only of white space, the layout of the test literals does not show in the result.
std::string text(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Ids follow document order: root 1, `Cube` 2, `IfMouse` 3, `Level` 4, `Sphere` 5, `If` 6. The
// vertex list and its contents get none and use up no number. The old ids 77 and 40 are
// overwritten, and element names below the root are put into the spelling of the schema, which is
// why the lookups use `Cube` and not `CUBE`.
TEST_F(ProjectAttributesTest, StampingNumbersInDocumentOrderAndSkipsVertexLists)
{
    pugi::xml_node root = load(R"(<plintor id="77">
        <CUBE id="40"><VertexList><Vertex x="1"/></VertexList><ifmouse/></CUBE>
        <level name="a"><sphere guid="KEEP"/><if/></level>
      </plintor>)");
    attributes.AddEngineAttributes(root);

    EXPECT_STREQ(root.name(), "plintor");  // the root keeps its own name
    EXPECT_STREQ(root.attribute("id").value(), "1");
    // 36 characters are 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(std::string(root.attribute("guid").value()).size(), 36u);
    const pugi::xml_node cube = root.child("Cube");
    ASSERT_TRUE(cube) << text(root);
    EXPECT_STREQ(cube.attribute("id").value(), "2");
    EXPECT_FALSE(cube.child("VertexList").attribute("id"));
    EXPECT_FALSE(cube.child("VertexList").child("Vertex").attribute("id"));
    EXPECT_STREQ(cube.child("IfMouse").attribute("id").value(), "3");
    const pugi::xml_node level = root.child("Level");
    EXPECT_STREQ(level.attribute("id").value(), "4");
    EXPECT_STREQ(level.child("Sphere").attribute("id").value(), "5");
    EXPECT_STREQ(level.child("If").attribute("id").value(), "6");
    EXPECT_EQ(attributes.GetCurObjectId(), 6);

    // Guids only on object nodes, and present ones stay.
    EXPECT_EQ(std::string(cube.attribute("guid").value()).size(), 36u);
    EXPECT_STREQ(level.child("Sphere").attribute("guid").value(), "KEEP");
    EXPECT_FALSE(level.attribute("guid"));
    EXPECT_FALSE(level.child("If").attribute("guid"));
    EXPECT_FALSE(cube.child("IfMouse").attribute("guid"));
}

TEST_F(ProjectAttributesTest, StampingWithoutResetGoesOnFromTheCounter)
{
    pugi::xml_node root = load("<Plintor><Cube/></Plintor>");
    // The counter holds the last id given out, so after 10 the root gets 11 and the cube 12. The
    // final `GetObjectId` call takes a new id, 13, whereas `GetCurObjectId` in the test above
    // reads the last one.
    attributes.resetObjectId(10);
    attributes.AddEngineAttributes(root, false);
    EXPECT_STREQ(root.attribute("id").value(), "11");
    EXPECT_STREQ(root.child("Cube").attribute("id").value(), "12");
    EXPECT_EQ(attributes.GetObjectId(), 13);
}

TEST_F(ProjectAttributesTest, EmptyGuidCountsAsNone)
{
    pugi::xml_node cube = load(R"(<Cube guid=""/>)");
    attributes.SetNodeGuid(cube);
    EXPECT_EQ(std::string(cube.attribute("guid").value()).size(), 36u);
}

TEST(ProjectAttributesGuidTest, GuidsHaveTheirFormAndDiffer)
{
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    // Uniqueness is tested on a sample: the set drops duplicates, so any repeat among the 50 would
    // leave it smaller.
    for (int i = 0; i < 50; ++i) {
        const std::string guid = ProjectAttributes::GetGuid();
        EXPECT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(ProjectAttributesValidateTest, RootMustBePlintorInAnyCase)
{
    pugi::xml_document document;
    // Returns the error text, or "valid" if nothing is thrown. The document is reset each time, so
    // a null argument leaves it empty and passes a null root node to the validation.
    const auto message = [&](const char* xml) -> std::string {
        document.reset();
        if (xml) document.load_string(xml);
        try {
            ProjectAttributes::ValidateXml(document.document_element());
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "valid";
    };
    EXPECT_EQ(message("<PLINTOR/>"), "valid");
    EXPECT_EQ(message("<plintor><Cube/></plintor>"), "valid");
    EXPECT_EQ(message(nullptr), "XML is not valid!");
    EXPECT_EQ(message("<Project/>"), "XML root element should be \"Plintor\"");
}

// The two removals differ in depth. `RemoveEngineAttributes` takes off ids throughout, even inside
// `COMMENT`, and keeps the rest. `RemoveDirtyAttributes` also drops `category`, `isCollapse`, the
// `Animation` element and the whole `COMMENT` subtree. With the flag set to true, both give back
// the full content, and neither touches the source.
TEST_F(ProjectAttributesTest, CleanCopiesDropEngineAttributesAndLeaveTheDocument)
{
    pugi::xml_node root = load(R"(<Plintor id="1" category="c" guid="G">
        <Cube id="2" isCollapse="true" guid="C"><Animation id="3"/><COMMENT id="4"><Cube id="5"/></COMMENT></Cube>
      </Plintor>)");
    const std::string before = text(root);

    EXPECT_EQ(
        text(ProjectAttributes::RemoveEngineAttributes(root)->document_element()),
        R"(<Plintor category="c" guid="G"><Cube isCollapse="true" guid="C"><Animation/><COMMENT><Cube/></COMMENT></Cube></Plintor>)");
    EXPECT_EQ(ProjectAttributes::RemoveDirtyAttributes(root), R"(<Plintor guid="G"><Cube guid="C"/></Plintor>)");
    EXPECT_EQ(ProjectAttributes::RemoveDirtyAttributes(root, true), before);
    EXPECT_EQ(text(ProjectAttributes::RemoveEngineAttributes(root, true)->document_element()), before);
    EXPECT_EQ(text(root), before);
}

TEST(ProjectAttributesCountersTest, ResetCountersSkipsNamesTheDocumentHolds)
{
    pugi::xml_document document;
    document.load_string("<Plintor><Cube/><Cube/><Sphere/></Plintor>");
    // Disturbs the shared counter first, so the 3 expected below can come only from the reset: the
    // document holds two cubes, which makes the third the next one free. `Sphere` gives 2 in the
    // same way, and `Cone`, which does not occur, starts at 1.
    Utils::GetCounterInt("Cube", 40);
    ProjectAttributes::ResetCounters(document.document_element());
    EXPECT_EQ(Utils::GetCounterInt("Cube"), 3);
    EXPECT_EQ(Utils::GetCounterInt("Sphere"), 2);
    EXPECT_EQ(Utils::GetCounterInt("Cone"), 1);
}

}  // namespace
}  // namespace torvane
