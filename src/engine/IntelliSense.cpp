#include "engine/IntelliSense.hpp"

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
    std::string cleaned(text);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (const auto mark = cleaned.find(kByteOrderMark); mark != std::string::npos)
        cleaned.erase(mark, kByteOrderMark.size());
    std::erase_if(cleaned, [](char c) { return c == '\r' || c == '\n'; });

    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = document->load_buffer(cleaned.data(), cleaned.size());
    if (!result)
        throw std::runtime_error("Error while loading the command schema: " + std::string(result.description()) +
                                 " at offset " + std::to_string(result.offset));
    if (std::string_view(document->document_element().name()) != "Torvane")
        throw std::runtime_error("Error while loading the command schema: the root element is not Torvane");
    return document;
}

IntelliSense::IntelliSense(std::unique_ptr<pugi::xml_document> document)
    : IntelliSenseUtils(*document), document_(std::move(document))
{
}

}  // namespace torvane
