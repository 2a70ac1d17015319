// The built-in schema against what the translator, the asset loader and the on-screen controls
// rely on. A flag that contradicts those needs fails here, not in a game.
#include "engine/IntelliSense.hpp"
#include "engine/SchemaObjectCommands.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace torvane {
namespace {

using Names = std::set<std::string>;

// Entries are lower case because the tests lower a schema name before looking it up here; an entry
// with a capital would never match. The 17 names in this set must carry the category "Models".
const Names k3DObjects{"cube",  "sphere",   "cylinder",  "cone",     "torus",   "plane",
                       "group", "model",    "charictar", "submodel", "vehicle", "water",
                       "merge", "sprite3d", "label3d",   "skybox",   "terrain"};
// These 13 names must carry the category "2D Models". A name may stand in this set or in
// k3DObjects but not in both, since the last test adds the two sizes and expects that sum.
const Names k2DObjects{"container", "joystick",  "roundbutton", "button", "label", "message",      "textinput",
                       "list",      "rectangle", "image",       "dialog", "chat",  "playersscores"};

// Every command the translator dispatches, objects aside.
const Names kTranslatorCommands{"plintor",
                                "level",
                                "plugin",
                                "else",
                                "elseif",
                                "vertexlist",
                                "animation",
                                "comment",
                                "var",
                                "set",
                                "increment",
                                "array",
                                "setarray",
                                "save",
                                "load",
                                "setup",
                                "ads",
                                "video",
                                "setcamera",
                                "filter3d",
                                "setrandom",
                                "movecamera",
                                "cameracontroller",
                                "setlevel",
                                "incrementlevel",
                                "if",
                                "loop",
                                "for",
                                "wait",
                                "timeout",
                                "function",
                                "call",
                                "onready",
                                "restart",
                                "ifkey",
                                "ifrayhit",
                                "ifcollision",
                                "ifmyplayer",
                                "ifotherlayer",
                                "ifjoypressed",
                                "ifbuttonpressed",
                                "ifmouse",
                                "onspawn",
                                "impulse",
                                "force",
                                "addraycast",
                                "rotatetowards",
                                "animate",
                                "loadanimation",
                                "remove",
                                "stopmotion",
                                "resetcollision",
                                "removeallrays",
                                "pointlight",
                                "directionallight",
                                "fog",
                                "material",
                                "loadsound",
                                "playsound",
                                "connect",
                                "disconnect",
                                "onconnect",
                                "ondisconnect",
                                "onmessagereceive",
                                "sendmessage",
                                "setplayerscore"};

// Commands whose code runs in a code class of its own, besides the objects.
const Names kOwnClass{"ifmouse", "onspawn",   "loop",         "timeout",          "function",        "animate",
                      "onready", "onconnect", "ondisconnect", "onmessagereceive", "cameracontroller"};

// Attributes that name a file, a video link or an advert key: their nodes must reach the package.
const Names kAssetAttributes{"fileName",
                             "picture",
                             "secondaryUV",
                             "videoURL",
                             "ngApiId",
                             "ngApiKey",
                             "left",
                             "right",
                             "front",
                             "back",
                             "top",
                             "bottom",
                             "reflectionPicture",
                             "beachPicture",
                             "grassPicture",
                             "rockPicture",
                             "blendPicture",
                             "texturePicture",
                             "heightMap",
                             "normalsPicture",
                             "normalMap",
                             "specularMap",
                             "lightMap"};
// Values the translator writes lower-cased, as asset files are found on disk; a typed "string"
// row would quote them as written instead.
const Names kLowerCasedAssetNames{"fileName",     "picture",        "right",          "left",
                                  "top",          "bottom",         "front",          "back",
                                  "heightMap",    "beachPicture",   "grassPicture",   "rockPicture",
                                  "blendPicture", "texturePicture", "normalsPicture", "reflectionPicture",
                                  "normalMap",    "specularMap",    "lightMap",       "secondaryUV"};
// Read back from the assets description by the level set-up and the on-screen controls.
const Names kReadFromAssets{"Level", "IfKey", "Joystick", "RoundButton", "Vehicle", "Charictar", "CameraController"};

// Takes a C string because pugixml hands out attribute values that way. It gives "" for a missing
// attribute rather than null, so the result of value() can be passed without a check.
std::string Lower(const char* text) { return IntelliSenseUtils::ToLower(text); }

bool IsObject(const std::string& command) { return k3DObjects.count(command) || k2DObjects.count(command); }

// The leading :: is needed: inside torvane a plain testing:: reaches the project's own
// torvane::testing, from which the last test takes ObjectCommandAttributes.
class SchemaTest : public ::testing::Test {
protected:
    // One instance serves the whole process and caches its answers, so the tests may only read
    // from it; a change made through one of its nodes would reach the tests that run after.
    IntelliSense& schema = IntelliSense::intelliSense();

    // Looks a command up without regard to case and reports a missing one by name. The test then
    // goes on with a null node, whose attributes read as empty text.
    pugi::xml_node Command(const std::string& name)
    {
        pugi::xml_node command = schema.GetCommand(name);
        EXPECT_TRUE(command) << name << " has no schema entry";
        return command;
    }
};

// Catches an embedded copy that no longer matches commands.xml. The file is opened in binary mode
// so that the comparison is byte for byte, line ends included.
TEST_F(SchemaTest, EmbeddedTextIsTheSourceFile)
{
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    // Stops here when the variable is unset, because building a std::string from a null pointer is
    // undefined behaviour. The variable must hold the root of the source tree.
    ASSERT_NE(source, nullptr);
    std::ifstream file(std::string(source) + "/src/engine/schema/commands.xml", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), IntelliSense::SchemaClass());
}

// GetCommand takes the first match and ignores case, so an entry spelled "cube" after "Cube" could
// never be reached. Both lower to "cube", the second insert then reports false, and the message
// names the repeated entry.
TEST_F(SchemaTest, CommandNamesAreUniqueWithoutRegardToCase)
{
    Names seen;
    for (pugi::xml_node command : schema.GetCommandList())
        EXPECT_TRUE(seen.insert(Lower(command.attribute("name").value())).second) << command.attribute("name").value();
}

TEST_F(SchemaTest, EveryTranslatedCommandHasAnEntry)
{
    for (const Names* group : {&kTranslatorCommands, &k3DObjects, &k2DObjects})
        for (const std::string& name : *group) EXPECT_EQ(Lower(Command(name).attribute("name").value()), name);
}

// GetCommand would find these in any spelling, but a search by element name needs the exact one.
// So each is looked up in lower case and the stored spelling is then compared with its capitals.
TEST_F(SchemaTest, NamesLookedUpByElementKeepTheirSpelling)
{
    for (const char* name : {"Level", "IfKey", "Joystick", "RoundButton", "Vehicle", "Charictar", "CameraController",
                             "SubModel", "Animation"})
        EXPECT_STREQ(Command(Lower(name)).attribute("name").value(), name);
}

// The flag readers accept one exact text each, so "True" or "yes" would silently count as off.
// Requiring the exact texts turns such a slip into a failure.
TEST_F(SchemaTest, FlagsHoldOnlyTheTextsThePlayerReads)
{
    for (pugi::xml_node command : schema.GetCommandList()) {
        const std::string name = command.attribute("name").value();
        // These four must be written out on every command: a missing one reads as "", which is
        // neither "true" nor "false".
        for (const char* flag : {"isParent", "hasAssets", "container", "smartCopy"}) {
            const std::string value = command.attribute(flag).value();
            EXPECT_TRUE(value == "true" || value == "false") << name << " " << flag << "=" << value;
        }
        // The optional flags may be left out, but when present may hold only the one text that
        // changes the default, so editor="true" fails. string_view makes == compare characters;
        // two plain character pointers would be compared by address.
        auto absentOr = [&](const char* flag, const char* only) {
            const pugi::xml_attribute attribute = command.attribute(flag);
            EXPECT_TRUE(!attribute || std::string_view(attribute.value()) == only) << name << " " << flag;
        };
        absentOr("editor", "false");
        absentOr("onReady", "true");
        absentOr("dynamic", "1");
    }
}

// Works in both directions: a listed name needs its category, and a name in neither set must not
// count as an object. A "var" entry with the category "2D Models" would fail in the last branch.
TEST_F(SchemaTest, ObjectCommandsAreExactlyTheFactoryCommands)
{
    for (pugi::xml_node command : schema.GetCommandList()) {
        const std::string name = Lower(command.attribute("name").value());
        const std::string category = command.attribute("category").value();
        if (k3DObjects.count(name))
            EXPECT_EQ(category, "Models") << name;
        else if (k2DObjects.count(name))
            EXPECT_EQ(category, "2D Models") << name;
        else
            EXPECT_FALSE(IntelliSenseUtils::IsObjectCommand(command)) << name << " would get a guid and a prototype";
    }
}

// Equality checks both ways: "loop" must have the flag since kOwnClass lists it, and "if" must
// not, since it is in none of the sets used here. A command that gains or loses a code class must
// change here and in the schema together.
TEST_F(SchemaTest, IsParentOnExactlyTheCommandsWithACodeClassOfTheirOwn)
{
    for (pugi::xml_node command : schema.GetCommandList()) {
        const std::string name = Lower(command.attribute("name").value());
        const bool ownClass = IsObject(name) || kOwnClass.count(name);
        EXPECT_EQ(IntelliSenseUtils::IsParent(command), ownClass) << name;
    }
}

TEST_F(SchemaTest, VariablesAndSelfQueuedCommandsCarryNoOnReady)
{
    // Top-level variables must be seen by every command; objects and `onready` queue themselves.
    for (const char* name : {"var", "set", "increment", "array", "setarray", "save", "load", "onready", "function"})
        EXPECT_FALSE(IntelliSenseUtils::IsOnReady(Command(name))) << name;
    for (const Names* group : {&k3DObjects, &k2DObjects})
        for (const std::string& name : *group) EXPECT_FALSE(IntelliSenseUtils::IsOnReady(Command(name))) << name;
}

TEST_F(SchemaTest, VariableValuesAreExpressions)
{
    for (const char* name : {"var", "set", "increment"})
        EXPECT_TRUE(IntelliSenseUtils::IsDynamic(Command(name))) << name;
    for (const Names* group : {&k3DObjects, &k2DObjects})
        for (const std::string& name : *group)
            EXPECT_FALSE(IntelliSenseUtils::IsDynamic(Command(name))) << name << " attributes are typed literals";
}

TEST_F(SchemaTest, DottedNameAttributesAreNotNoSpecialChars)
{
    struct Row {
        const char* command;
        const char* attribute;
    };
    for (Row row : {Row{"var", "var"}, Row{"set", "var"}, Row{"increment", "var"}, Row{"loop", "until"},
                    Row{"if", "var"}, Row{"for", "var"}, Row{"array", "name"}, Row{"setarray", "name"},
                    Row{"load", "target"}, Row{"animate", "property"}}) {
        const pugi::xml_node attribute = schema.GetAttribute(Command(row.command), row.attribute);
        // A missing attribute has no flag either, so without this stop a renamed attribute could
        // pass the check below unnoticed.
        ASSERT_TRUE(attribute) << row.command << "." << row.attribute;
        EXPECT_FALSE(IntelliSenseUtils::IsNoSpecialChars(attribute)) << row.command << "." << row.attribute;
    }
}

TEST_F(SchemaTest, NamesThatBecomeGeneratedNamesAreNoSpecialChars)
{
    Names named = kOwnClass;
    named.insert({"pointlight", "directionallight", "fog", "material"});
    named.insert(k3DObjects.begin(), k3DObjects.end());
    named.insert(k2DObjects.begin(), k2DObjects.end());
    for (const std::string& name : named) {
        const pugi::xml_node attribute = schema.GetAttribute(Command(name), "name");
        ASSERT_TRUE(attribute) << name;
        EXPECT_TRUE(IntelliSenseUtils::IsNoSpecialChars(attribute)) << name;
    }
}

// Equality holds both ways, so a flag without a reason fails as well. Cube has a texture
// attribute, yet texture is not in kAssetAttributes and Cube is not in kReadFromAssets, so that
// row gives no cause for the flag.
TEST_F(SchemaTest, HasAssetsOnExactlyTheCommandsThePackageMustCarry)
{
    for (pugi::xml_node command : schema.GetCommandList()) {
        const std::string name = command.attribute("name").value();
        std::string carried;
        for (pugi::xml_node attribute : command.children("attribute"))
            if (kAssetAttributes.count(attribute.attribute("name").value()))
                carried = attribute.attribute("name").value();
        // The name keeps its capitals here, unlike in the object lookups above, because
        // kReadFromAssets holds the exact spellings; "level" would not match "Level".
        const bool needed = !carried.empty() || kReadFromAssets.count(name);
        EXPECT_EQ(IntelliSenseUtils::HasAssets(command), needed)
            << name << (carried.empty() ? "" : " carries " + carried);
    }
}

// The forbidden types are three of the four that AttributeRowsAreWellFormed allows, so together
// the two tests leave only "picker" for these attributes.
TEST_F(SchemaTest, AssetNamesAreNotPlainTextsSoTheyArriveLowerCased)
{
    for (pugi::xml_node command : schema.GetCommandList())
        for (pugi::xml_node attribute : command.children("attribute")) {
            // Attribute names are matched in their exact spelling. videoURL, ngApiId and ngApiKey
            // are in kAssetAttributes but not in this set, so their types are not restricted here.
            if (!kLowerCasedAssetNames.count(attribute.attribute("name").value())) continue;
            const std::string type = attribute.attribute("type").value();
            EXPECT_TRUE(type != "string" && type != "number" && type != "boolean")
                << command.attribute("name").value() << "." << attribute.attribute("name").value();
        }
}

// Goes over the rows twice: the first pass gathers every name, and the second can then resolve an
// atleast entry that points to a row further down.
TEST_F(SchemaTest, AttributeRowsAreWellFormed)
{
    for (pugi::xml_node command : schema.GetCommandList()) {
        const std::string commandName = command.attribute("name").value();
        Names seen;
        for (pugi::xml_node attribute : command.children("attribute"))
            EXPECT_TRUE(seen.insert(Lower(attribute.attribute("name").value())).second)
                << commandName << " repeats " << attribute.attribute("name").value();
        for (pugi::xml_node attribute : command.children("attribute")) {
            const std::string name = attribute.attribute("name").value();
            const std::string type = attribute.attribute("type").value();
            EXPECT_TRUE(type == "string" || type == "number" || type == "boolean" || type == "picker")
                << commandName << "." << name << " type " << type;
            for (const char* flag : {"required", "noSpecialChars", "lowerCase"}) {
                const pugi::xml_attribute value = attribute.attribute(flag);
                EXPECT_TRUE(!value || std::string_view(value.value()) == "true")
                    << commandName << "." << name << " " << flag;
            }
            // Splits the value at commas without trimming, so "x,y" gives "x" and "y" while "x, y"
            // looks for " y" and fails. An absent atleast leaves the stream empty, and the loop
            // below does not run at all.
            std::stringstream atleast(attribute.attribute("atleast").value());
            for (std::string other; std::getline(atleast, other, ',');)
                EXPECT_TRUE(seen.count(Lower(other.c_str()))) << commandName << "." << name << " atleast " << other;
        }
    }
}

// Each row is played through the engine and read back on its object by the schema contract
// test of the script tests; here only the shape that check relies on.
TEST_F(SchemaTest, EveryObjectCommandNamesItsObjectFirst)
{
    const auto commands = testing::ObjectCommandAttributes(schema);
    // With 17 and 13 names in the sets, 30 commands are expected. The count catches a missing
    // object, and the membership check in the loop catches a foreign one.
    EXPECT_EQ(commands.size(), k3DObjects.size() + k2DObjects.size());
    for (const auto& [command, attributes] : commands) {
        EXPECT_TRUE(IsObject(Lower(command.c_str()))) << command;
        EXPECT_FALSE(attributes.empty()) << command;
        EXPECT_EQ(attributes.front(), "name") << command;
    }
}

}  // namespace
}  // namespace torvane
