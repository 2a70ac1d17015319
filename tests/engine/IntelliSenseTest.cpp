/*
 * Checks the schema lookups in two stages: IntelliSenseUtils on a small document made to provoke
 * mistakes in case, order and caching, and then the shared IntelliSense instance with its embedded
 * schema. The lookups take a command name, find the node without regard to case and remember the
 * answer, empty ones included. Each fixture test therefore builds its own IntelliSenseUtils after
 * SetUp has loaded the document, so no cached answer passes from one test to the next. The tests
 * of the built-in schema share one instance and only read from it.
 */
#include "engine/IntelliSense.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane {
namespace {

// Turns nodes into their name texts so that a whole list, order included, is compared at once and
// printed readably on failure. A node without a name gives an empty string.
std::vector<std::string> Names(const IntelliSenseUtils::NodeList& nodes)
{
    std::vector<std::string> names;
    for (pugi::xml_node node : nodes) names.emplace_back(node.attribute("name").value());
    return names;
}

// A small schema whose names expose case, order and filter mistakes.
constexpr const char* kFixture = R"(<?xml version="1.0"?>
<Torvane>
  <commands>
    <command name="Cube" category="Models">
      <attribute name="name"/><attribute name="scaleX"/><attribute name="x"/><attribute name="scaleU"/>
    </command>
    <command name="IfMouse" category="Events"/>
    <command name="SubCube" category="Models"/>
    <command name="cube" category="Other"/>
  </commands>
  <categories><category name="Models"/><category name="Events"/></categories>
</Torvane>)";

class IntelliSenseUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document.load_string(kFixture)); }
    // Must outlive the utils and every node taken from it, since pugixml nodes are only handles
    // into this document.
    pugi::xml_document document;
};

// The fixture holds "Cube" first and "cube" last. Even the exact spelling "cube" must yield the
// first one, so document order decides and not the closer match.
TEST_F(IntelliSenseUtilsTest, GetCommandIgnoresCaseAndTakesTheFirstMatch)
{
    IntelliSenseUtils utils(document);
    const pugi::xml_node first = document.child("Torvane").child("commands").child("command");
    for (const char* name : {"CUBE", "cube", "Cube"}) EXPECT_EQ(utils.GetCommand(name), first) << name;
    EXPECT_FALSE(utils.GetCommand("sphere"));
    EXPECT_FALSE(utils.GetCommand(""));
}

// The filter is searched for anywhere in the name: "CUBE" also finds SubCube, and only the anchors
// in "^cube$" shut it out. An empty filter lets everything through.
TEST_F(IntelliSenseUtilsTest, ListFiltersAreCaseFreeRegularExpressionsInSchemaOrder)
{
    IntelliSenseUtils utils(document);
    struct Case {
        const char* filter;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"", {"Cube", "IfMouse", "SubCube", "cube"}},
        {"CUBE", {"Cube", "SubCube", "cube"}},
        {"^cube$", {"Cube", "cube"}},
        {"mouse|sub", {"IfMouse", "SubCube"}},
        {"(", {}},  // no valid expression: matches nothing rather than throwing
    };
    for (const Case& c : cases) EXPECT_EQ(Names(utils.GetCommandList(c.filter)), c.commands) << c.filter;

    // The attribute x stands between scaleX and scaleU in the fixture; it drops out and the other
    // two keep their order.
    EXPECT_EQ(Names(utils.GetAttributeList("cube", "scale")), (std::vector<std::string>{"scaleX", "scaleU"}));
    EXPECT_EQ(Names(utils.GetAttributeList("CUBE")), (std::vector<std::string>{"name", "scaleX", "x", "scaleU"}));
}

TEST_F(IntelliSenseUtilsTest, GetAttributeFindsByNameAndAnswersNullForNullCommand)
{
    IntelliSenseUtils utils(document);
    const pugi::xml_node cube = utils.GetCommand("cube");
    EXPECT_STREQ(utils.GetAttribute(cube, "SCALEX").attribute("name").value(), "scaleX");
    EXPECT_FALSE(utils.GetAttribute(cube, "scaleY"));
    EXPECT_FALSE(utils.GetAttribute(pugi::xml_node(), "name"));
    // The same name on another command is its own question.
    EXPECT_FALSE(utils.GetAttribute(utils.GetCommand("ifmouse"), "scaleX"));
}

TEST_F(IntelliSenseUtilsTest, EmptyAnswersAreCachedToo)
{
    IntelliSenseUtils utils(document);
    // These misses have to come before the document is changed, because asking is what puts the
    // empty answers into the cache.
    EXPECT_TRUE(utils.GetAttributeList("Sphere").empty());
    EXPECT_FALSE(utils.GetCommand("Sphere"));
    pugi::xml_node cube = utils.GetCommand("cube");
    EXPECT_FALSE(utils.GetAttribute(cube, "radius"));

    // A later change of the document is not seen: the schema is fixed while the player runs.
    pugi::xml_node sphere = document.child("Torvane").child("commands").append_child("command");
    sphere.append_attribute("name") = "Sphere";
    sphere.append_child("attribute").append_attribute("name") = "radius";
    cube.append_child("attribute").append_attribute("name") = "radius";
    EXPECT_TRUE(utils.GetAttributeList("Sphere").empty());
    EXPECT_FALSE(utils.GetCommand("Sphere"));
    EXPECT_FALSE(utils.GetAttribute(cube, "radius"));

    // A new instance starts with an empty cache. That it finds Sphere proves the change did reach
    // the document, so the old instance's answers came from its cache.
    IntelliSenseUtils fresh(document);
    EXPECT_TRUE(fresh.GetCommand("Sphere"));
}

// The cache has to keep the two parts of a question apart: "Cube" with the filter "_" and "Cube_"
// with no filter would both join to "Cube__", and the second question would get the first one's
// answer.
TEST_F(IntelliSenseUtilsTest, AttributeListCacheKeepsCommandAndFilterApart)
{
    IntelliSenseUtils utils(document);
    // Joined with "_" these two questions would share one text.
    EXPECT_EQ(Names(utils.GetAttributeList("Cube", "_")), std::vector<std::string>{});
    EXPECT_EQ(Names(utils.GetAttributeList("Cube_", "")), std::vector<std::string>{});
    EXPECT_EQ(Names(utils.GetAttributeList("Cube", "u")), (std::vector<std::string>{"scaleU"}));
}

TEST_F(IntelliSenseUtilsTest, CategoriesAreTakenAtConstruction)
{
    IntelliSenseUtils utils(document);
    EXPECT_EQ(Names(utils.GetCategories()), (std::vector<std::string>{"Models", "Events"}));
}

// dynamic and onReady are marked differently: "1" is on for dynamic but off for onReady, and
// "true" the other way round. editor works in reverse, as only the exact text "false" hides a
// command, so a command without attributes is shown while its other flags are off.
TEST(IntelliSenseFlagTest, FlagsAreOnOnlyForTheirExactText)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<c>
        <command isParent="true" hasAssets="true" onReady="true" dynamic="1" editor="false" category="2D Models"/>
        <command isParent="True" hasAssets="yes" onReady="1" dynamic="true" editor="False" category="models"/>
        <command/>
        <attribute required="true" noSpecialChars="true"/>
        <attribute required="TRUE" noSpecialChars="1"/>
    </c>)"));
    const pugi::xml_node on = document.first_child().child("command");
    const pugi::xml_node off = on.next_sibling("command");
    const pugi::xml_node bare = off.next_sibling("command");
    EXPECT_TRUE(IntelliSenseUtils::IsParent(on));
    EXPECT_TRUE(IntelliSenseUtils::HasAssets(on));
    EXPECT_TRUE(IntelliSenseUtils::IsOnReady(on));
    EXPECT_TRUE(IntelliSenseUtils::IsDynamic(on));
    EXPECT_FALSE(IntelliSenseUtils::ShowInEditor(on));
    EXPECT_TRUE(IntelliSenseUtils::IsObjectCommand(on));
    for (pugi::xml_node command : {off, bare}) {
        EXPECT_FALSE(IntelliSenseUtils::IsParent(command));
        EXPECT_FALSE(IntelliSenseUtils::HasAssets(command));
        EXPECT_FALSE(IntelliSenseUtils::IsOnReady(command));
        EXPECT_FALSE(IntelliSenseUtils::IsDynamic(command));
        EXPECT_TRUE(IntelliSenseUtils::ShowInEditor(command));
        EXPECT_FALSE(IntelliSenseUtils::IsObjectCommand(command));
    }
    const pugi::xml_node strict = document.first_child().child("attribute");
    EXPECT_TRUE(IntelliSenseUtils::IsRequired(strict));
    EXPECT_TRUE(IntelliSenseUtils::IsNoSpecialChars(strict));
    // Plain next_sibling works here because pugixml by default drops text made only of white
    // space; the node after strict is the second attribute element.
    EXPECT_FALSE(IntelliSenseUtils::IsRequired(strict.next_sibling()));
    EXPECT_FALSE(IntelliSenseUtils::IsNoSpecialChars(strict.next_sibling()));
}

TEST(IntelliSenseTest, ParseSchemaDropsByteOrderMarkAndLineBreaks)
{
    const auto document = IntelliSense::ParseSchema(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Torvane><commands>\r\n"
        "<command name=\"A\" en_caption=\"two\r\nlines\"/></commands></Torvane>");
    const pugi::xml_node command = document->child("Torvane").child("commands").child("command");
    // The break inside the caption is removed, not replaced: "two", CR, LF, "lines" becomes
    // "twolines". Left to pugixml, it would be read as a space.
    EXPECT_STREQ(command.attribute("en_caption").value(), "twolines");
}

// Covers three ways to fail: tags that do not nest, no text at all, and XML that parses but has
// another root than Torvane. All must end in the same exception type.
TEST(IntelliSenseTest, ParseSchemaRefusesTextThatIsNoSchema)
{
    EXPECT_THROW(IntelliSense::ParseSchema("<Torvane><commands></Torvane>"), std::runtime_error);
    EXPECT_THROW(IntelliSense::ParseSchema(""), std::runtime_error);
    EXPECT_THROW(IntelliSense::ParseSchema("<Plintor/>"), std::runtime_error);
}

TEST(IntelliSenseTest, BuiltInInstanceIsOneAndAnswersFromTheEmbeddedSchema)
{
    IntelliSense& first = IntelliSense::intelliSense();
    EXPECT_EQ(&first, &IntelliSense::intelliSense());
    EXPECT_STREQ(first.schema().document_element().name(), "Torvane");
    EXPECT_EQ(first.GetCommand("cube"), first.GetCommand("CUBE"));
    EXPECT_STREQ(first.GetCommand("cube").attribute("name").value(), "Cube");
    // GetSchema parses anew: a document of its own.
    const auto copy = IntelliSense::GetSchema();
    // Nodes are equal only when they are the same element of the same document, so equal text in
    // two documents still compares unequal.
    EXPECT_NE(copy->document_element(), first.schema().document_element());
    EXPECT_FALSE(first.GetCategories().empty());
}

// One expected attribute row. caption is null where the caption is not fixed; the loop below then
// skips that comparison, as for multiPlayerInstance.
struct CubeRow {
    const char* name;
    const char* caption;
    const char* type;
};

// The rows every Cube starts with, as the language fixes them.
const CubeRow kCubeRows[] = {
    {"name", "Name", "string"},
    {"width", "Width", "number"},
    {"height", "Height", "number"},
    {"depth", "Depth", "number"},
    {"x", "X", "number"},
    {"y", "Y", "number"},
    {"z", "Z", "number"},
    {"xAxis", "X Axis", "number"},
    {"yAxis", "Y Axis", "number"},
    {"zAxis", "Z Axis", "number"},
    {"texture", "Texture", "picker"},
    {"alpha", "Texture Alpha", "number"},
    {"scaleX", "Scale X", "number"},
    {"scaleY", "Scale Y", "number"},
    {"scaleZ", "Scale Z", "number"},
    {"scaleU", "Scale U", "number"},
    {"scaleV", "Scale V", "number"},
    {"offsetU", "Offset U", "number"},
    {"offsetV", "Offset V", "number"},
    {"segmentsW", "Segments Width", "number"},
    {"segmentsH", "Segments Height", "number"},
    {"visible", "Visible", "boolean"},
    {"rotationX", "Rotation X", "number"},
    {"rotationY", "Rotation Y", "number"},
    {"rotationZ", "Rotation Z", "number"},
    {"localRotationX", "Local Rotation X", "number"},
    {"localRotationY", "Local Rotation Y", "number"},
    {"localRotationZ", "Local Rotation Z", "number"},
    {"collisonAxis", "Axis Collision", "boolean"},
    {"polygonCollision", "Polygon Collision", "boolean"},
    {"collision", "Collision", "boolean"},
    {"static", "Static", "boolean"},
    {"mass", "Mass", "number"},
    {"friction", "Friction", "number"},
    {"restitution", "Restitution", "number"},
    {"translateX", "Translate X", "number"},
    {"translateY", "Translate Y", "number"},
    {"translateZ", "Translate Z", "number"},
    {"gravityX", "Gravity X", "number"},
    {"gravityY", "Gravity Y", "number"},
    {"gravityZ", "Gravity Z", "number"},
    {"linearVelocityX", "Linear Velocity X", "number"},
    {"linearVelocityY", "Linear Velocity Y", "number"},
    {"linearVelocityZ", "Linear Velocity Z", "number"},
    {"angularVelocityX", "Angular Velocity X", "number"},
    {"angularVelocityY", "Angular Velocity Y", "number"},
    {"angularVelocityZ", "Angular Velocity Z", "number"},
    {"lightPicker", "Effected By Lights (Texture)", "picker"},
    {"shadowType", "Shadow Type (Texture)", "picker"},
    {"castShadowsEnable", "Casts Shadows", "boolean"},
    {"multiPlayerInstance", nullptr, "boolean"},
};

// Fixes the order as well as the content of the first 51 rows, since row i of the schema is
// compared with row i of kCubeRows. Rows may be added after them; inserting one earlier shifts the
// rest and fails.
TEST(IntelliSenseTest, CubeBeginsWithItsFixedRows)
{
    IntelliSense& schema = IntelliSense::intelliSense();
    const pugi::xml_node cube = schema.GetCommand("Cube");
    ASSERT_TRUE(cube);
    struct Flag {
        const char* key;
        const char* value;
    };
    for (Flag flag :
         {Flag{"category", "Models"}, Flag{"subCategory", "Primitives"}, Flag{"container", "true"},
          Flag{"isParent", "true"}, Flag{"hasAssets", "false"}, Flag{"smartCopy", "true"}, Flag{"en_caption", "Cube"}})
        EXPECT_STREQ(cube.attribute(flag.key).value(), flag.value) << flag.key;

    const auto& rows = schema.GetAttributeList("cube");
    // Must stop the test when rows are missing, because the loop indexes the list up to the size
    // of kCubeRows.
    ASSERT_GE(rows.size(), std::size(kCubeRows));
    for (std::size_t i = 0; i < std::size(kCubeRows); ++i) {
        const CubeRow& want = kCubeRows[i];
        EXPECT_STREQ(rows[i].attribute("name").value(), want.name) << "row " << i + 1;
        EXPECT_STREQ(rows[i].attribute("type").value(), want.type) << want.name;
        if (want.caption) {
            EXPECT_STREQ(rows[i].attribute("en_caption").value(), want.caption) << want.name;
        }
    }
    const pugi::xml_node name = rows[0];
    EXPECT_TRUE(IntelliSenseUtils::IsNoSpecialChars(name));
    EXPECT_STREQ(name.attribute("lowerCase").value(), "true");
    const pugi::xml_node alpha = schema.GetAttribute(cube, "alpha");
    EXPECT_STREQ(alpha.attribute("upDownStep").value(), "0.1");
    EXPECT_STREQ(alpha.attribute("min").value(), "0");
    EXPECT_STREQ(alpha.attribute("max").value(), "1");
    for (const char* scale : {"scaleX", "scaleY", "scaleZ"})
        EXPECT_STREQ(schema.GetAttribute(cube, scale).attribute("upDownStep").value(), "0.1") << scale;
    for (const char* segments : {"segmentsW", "segmentsH"})
        EXPECT_STREQ(schema.GetAttribute(cube, segments).attribute("updateInterval").value(), "1000") << segments;
    for (const char* flag : {"collision", "static"})
        EXPECT_STREQ(schema.GetAttribute(cube, flag).attribute("default").value(), "1") << flag;

    // The rows containing "scale" come back in schema order, X, Y and Z before U and V. A later
    // row with "scale" in its name would lengthen the list and fail here.
    EXPECT_EQ(Names(schema.GetAttributeList("cube", "scale")),
              (std::vector<std::string>{"scaleX", "scaleY", "scaleZ", "scaleU", "scaleV"}));
}

}  // namespace
}  // namespace torvane
