#pragma once

#include <string>

#include <pugixml.hpp>

namespace torvane {

// The reference of the project format, written from the command schema: how a document is
// built and read, then every command with its attributes, their types, defaults and meanings.
// docs/project-format.md is this text for the built-in schema.
class FormatReference {
public:
    static std::string write(const pugi::xml_document& schema);
};

}  // namespace torvane
