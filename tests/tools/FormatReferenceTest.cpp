/*
 * Checks the written format reference against the command schema, both as a whole against the
 * committed document and entry by entry for each command and attribute.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FormatReference.hpp"
#include "engine/IntelliSense.hpp"

namespace torvane {
namespace {

TEST(FormatReference, TheCommittedReferenceIsTheOneTheSchemaWrites)
{
    const std::filesystem::path committed = std::filesystem::path(TORVANE_SOURCE) / "docs" / "project-format.md";
    std::ifstream in(committed, std::ios::binary);
    ASSERT_TRUE(in) << committed;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto schema = IntelliSense::GetSchema();
    // EXPECT_TRUE on the comparison keeps both long texts out of the failure message.
    EXPECT_TRUE(text == FormatReference::write(*schema))
        << committed << " and src/engine/schema/commands.xml disagree; write it again with "
        << "build/release/tools/torvane-reference > docs/project-format.md";
}

TEST(FormatReference, EveryCommandAndAttributeOfTheSchemaIsDescribed)
{
    const auto schema = IntelliSense::GetSchema();
    const std::string text = FormatReference::write(*schema);
    for (const pugi::xml_node command : schema->document_element().child("commands").children("command")) {
        const std::string name = command.attribute("name").value();
        // The line breaks around the heading make the whole name match, so a command whose name
        // merely begins with this one is not taken for it.
        const std::size_t at = text.find("\n### " + name + "\n");
        ASSERT_NE(at, std::string::npos) << name;
        // Searching from at + 1 skips the command's own heading. The last section has no heading
        // after it and runs to the end of the text. Rows are looked up inside this section only,
        // so the same attribute under another command does not count.
        const std::size_t end = text.find("\n### ", at + 1);
        const std::string section = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const pugi::xml_node attribute : command.children("attribute")) {
            const std::string row = std::string("| `") + attribute.attribute("name").value() + "` | " +
                                    attribute.attribute("type").value() + " | " +
                                    attribute.attribute("default").value() + " | ";
            EXPECT_NE(section.find(row), std::string::npos) << name << ": " << row;
        }
    }
}

}  // namespace
}  // namespace torvane
