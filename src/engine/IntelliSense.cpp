/*
 * Turns the schema bytes built into the program into one shared query object, parsed on first use.
 * Parse errors and a wrong root element both surface as the same exception type with a common
 * message prefix.
 */
#include "engine/IntelliSense.hpp"

#include "engine/Utils.hpp"

#include <stdexcept>
#include <string>

namespace torvane::schema {
// Generated at build time from src/engine/schema/commands.xml.
extern const unsigned char kCommandsXml[];
extern const std::size_t kCommandsXmlSize;
}  // namespace torvane::schema

namespace torvane {

std::string_view IntelliSense::SchemaClass()
{
    return {reinterpret_cast<const char*>(schema::kCommandsXml), schema::kCommandsXmlSize};
}

IntelliSense& IntelliSense::intelliSense()
{
    static IntelliSense instance(GetSchema());
    return instance;
}

std::unique_ptr<pugi::xml_document> IntelliSense::GetSchema() { return ParseSchema(SchemaClass()); }

std::unique_ptr<pugi::xml_document> IntelliSense::ParseSchema(std::string_view text)
{
    std::unique_ptr<pugi::xml_document> document;
    try {
        document = Utils::StringToXml(text);
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Error while loading the command schema: ") + error.what());
    }
    if (std::string_view(document->document_element().name()) != "Torvane")
        throw std::runtime_error("Error while loading the command schema: the root element is not Torvane");
    return document;
}

// The base class reads the document before the pointer is moved into the member. Moving the
// pointer leaves the document at its address, so the nodes the base keeps stay valid.
IntelliSense::IntelliSense(std::unique_ptr<pugi::xml_document> document)
    : IntelliSenseUtils(*document), document_(std::move(document))
{}

}  // namespace torvane
