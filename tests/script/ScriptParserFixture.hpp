#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "engine/IntelliSense.hpp"
#include "platform/js/Heap.hpp"
#include "script/ScriptParser.hpp"
#include "script/ScriptParserFakeHost.hpp"

namespace torvane::testing {

// A translator over the built-in schema and a fake engine, with helpers to translate a
// project written as the children of its root.
class ScriptParserFixture : public ::testing::Test {
protected:
    std::string Translate(std::string_view children, std::string_view rootAttributes = "id=\"1\"")
    {
        Load(children, rootAttributes);
        return parser.ParseXML(document.document_element());
    }

    pugi::xml_node Load(std::string_view children, std::string_view rootAttributes = "id=\"1\"")
    {
        const std::string text = "<Plintor " + std::string(rootAttributes) + ">" + std::string(children) + "</Plintor>";
        const pugi::xml_parse_result parsed = document.load_string(text.c_str());
        EXPECT_TRUE(parsed) << parsed.description() << " in " << text;
        return document.document_element();
    }

    // The first element under the root with that id.
    pugi::xml_node Node(std::string_view id)
    {
        return document.find_node([id](pugi::xml_node n) { return std::string_view(n.attribute("id").value()) == id; });
    }

    // Empty when the program compiles, else the compiler's message.
    static std::string CompileError(const std::string& program)
    {
        js::Heap heap;
        try {
            heap.compile(program, "program");
            return {};
        } catch (const js::ScriptError& error) {
            return error.what();
        }
    }

    FakeTranslatorHost host;
    std::unique_ptr<pugi::xml_document> schema = IntelliSense::GetSchema();
    ScriptParser parser{host, *schema};
    pugi::xml_document document;
};

}  // namespace torvane::testing
