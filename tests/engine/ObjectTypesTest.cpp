/*
 * Fills an ObjectTypes table from a small schema and checks which commands get a prototype, which
 * names count as engine commands and how project nodes are classed. SetUp passes the schema and a
 * factory to InitObjectTypes before each test. The factory records the names it is asked for, so
 * the names tried can be told from the ones that gave an object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/IntelliSense.hpp"
#include "engine/ObjectTypes.hpp"

namespace torvane {
namespace {

// A minimal GameObject that reports the factory name it was made from.
struct Prototype : GameObject {
    std::string kind;
    explicit Prototype(std::string k) : kind(std::move(k)) {}
    std::string_view className() const override { return kind; }
};

// A schema where "Multiplayer" is an object command whose lower-cased name no factory makes.
constexpr const char* schemaText = R"(<Torvane><commands>
    <command name="Cube" category="Models"/>
    <command name="Label" category="2D Models"/>
    <command name="MultiPlayer" category="Models"/>
    <command name="If" category="Flow"/>
  </commands></Torvane>)";

struct ObjectTypesTest : ::testing::Test {
    std::unique_ptr<pugi::xml_document> schemaDocument = IntelliSense::ParseSchema(schemaText);
    // Built from the parsed document, so schemaDocument has to be declared, and thereby
    // constructed, before it.
    IntelliSenseUtils schema{*schemaDocument};
    std::vector<std::string> asked;
    ObjectTypes types;
    void SetUp() override
    {
        types.InitObjectTypes(schema, [this](const std::string& name) -> GameObjectPtr {
            asked.push_back(name);
            // The factory would make an "if" too, so its absence shows that the command's category
            // kept it out.
            if (name == "cube" || name == "label" || name == "if") return std::make_shared<Prototype>(name);
            return nullptr;
        });
    }
};

TEST_F(ObjectTypesTest, OnePrototypePerObjectCommandThatHasAFactory)
{
    // "MultiPlayer" is asked for in lower case and gets null, so three names are tried but two
    // prototypes are kept.
    EXPECT_EQ(asked, (std::vector<std::string>{"cube", "label", "multiplayer"}));
    ASSERT_EQ(types.objectTypes().size(), 2u);
    EXPECT_EQ(types.prototype("cube")->className(), "cube");
    EXPECT_EQ(types.prototype("multiplayer"), nullptr);
    EXPECT_EQ(types.prototype("if"), nullptr);
}

TEST_F(ObjectTypesTest, EngineCommandTest)
{
    EXPECT_TRUE(types.IsEngineCommand("cube"));
    EXPECT_FALSE(types.IsEngineCommand("Cube"));
    EXPECT_FALSE(types.IsEngineCommand("multiplayer"));
    EXPECT_FALSE(types.IsEngineCommand(std::nullopt));
    EXPECT_FALSE(types.IsEngineCommand(std::nullopt, false));
    // "sin" counts as an engine command only when the second argument is false; a missing name is
    // refused either way.
    EXPECT_FALSE(types.IsEngineCommand("sin"));
    EXPECT_TRUE(types.IsEngineCommand("sin", false));
    EXPECT_TRUE(types.IsEngineCommand("cos", false));
}

TEST_F(ObjectTypesTest, NodeLookUps)
{
    pugi::xml_document project;
    project.load_string("<PLINTOR><Cube><IfMouse/></Cube><If><Label/></If></PLINTOR>");
    const pugi::xml_node root = project.document_element();
    const pugi::xml_node cube = root.child("Cube");

    EXPECT_EQ(ObjectTypes::GetCmdName(cube), "cube");
    EXPECT_EQ(ObjectTypes::GetParentCmd(cube.child("IfMouse")), "cube");
    EXPECT_EQ(ObjectTypes::GetParentCmd(root), std::nullopt);
    EXPECT_EQ(ObjectTypes::GetCmdName({}), std::nullopt);

    EXPECT_EQ(types.GetObjectChildType(cube), ObjectChildType::scene);
    EXPECT_EQ(types.GetObjectChildType(root), ObjectChildType::scene);
    EXPECT_EQ(types.GetObjectChildType(cube.child("IfMouse")), ObjectChildType::child);
    // Label is an object type itself, but its parent If has no prototype, and the node comes out
    // hidden.
    EXPECT_EQ(types.GetObjectChildType(root.child("If").child("Label")), ObjectChildType::hidden);
    EXPECT_EQ(types.GetObjectChildType({}), ObjectChildType::hidden);
}

}  // namespace
}  // namespace torvane
