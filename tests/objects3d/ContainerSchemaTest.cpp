/*
 * Checks that the attributes which the command schema lists for SubModel, Vehicle and Merge can be
 * set from script on the matching classes. The schema is read from the source tree named by an
 * environment variable, and its attribute names are then looked up in the class's script member
 * table.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "objects3d/MyMerge.hpp"
#include "objects3d/MySubModel.hpp"
#include "objects3d/MyVehicle.hpp"

using namespace torvane;

namespace {

pugi::xml_document schema()
{
    const char* root = std::getenv("TORVANE_SOURCE_DIR");
    pugi::xml_document doc;
    // Google Test's ASSERT macros need a void function, so a failed load is recorded here and an
    // empty document returned; the lookup of the command node then stops the test.
    EXPECT_TRUE(root && doc.load_file((std::string(root) + "/src/engine/schema/commands.xml").c_str()));
    return doc;
}

}  // namespace

// Generated code sets every attribute of the project node by name; one the class lacks is lost.
TEST(ContainerSchemaTest, EveryAttributeOfTheCommandsIsAMemberOfTheirClass)
{
    const pugi::xml_document doc = schema();
    const std::pair<const char*, const js::ClassTable*> commands[] = {
        {"SubModel", &MySubModel::table()}, {"Vehicle", &MyVehicle::table()}, {"Merge", &MyMerge::table()}};
    for (const auto& [command, table] : commands) {
        const pugi::xml_node node = doc.find_node([&](const pugi::xml_node& n) {
            return std::string(n.name()) == "command" && std::string(n.attribute("name").value()) == command;
        });
        ASSERT_TRUE(node) << command;
        for (const pugi::xml_node attribute : node.children("attribute")) {
            const std::string name = attribute.attribute("name").value();
            const js::ClassMember* member = table->find(name);
            EXPECT_TRUE(member && member->setter) << command << "." << name;
        }
    }
}
