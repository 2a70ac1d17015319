#pragma once

#include "engine/IntelliSenseUtils.hpp"

#include <memory>
#include <string_view>

namespace torvane {

// The built-in command schema and its one query object. The shell hands `schema()` to the
// engine; the translator builds its own `IntelliSenseUtils` over that same document.
class IntelliSense : public IntelliSenseUtils {
public:
    // The schema text carried in the binary.
    static std::string_view SchemaClass();
    // The one instance, made on first use; throws std::runtime_error when the built-in schema
    // does not parse, which the shell reports as a start-up error.
    static IntelliSense& intelliSense();
    // The built-in schema, parsed anew.
    static std::unique_ptr<pugi::xml_document> GetSchema();
    // Parses a schema text: the first U+FEFF and every CR and LF are removed first, so no value
    // can hold a line break. Throws std::runtime_error naming the parse error and its offset.
    static std::unique_ptr<pugi::xml_document> ParseSchema(std::string_view text);

    const pugi::xml_document& schema() const { return *document_; }

private:
    explicit IntelliSense(std::unique_ptr<pugi::xml_document> document);

    std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace torvane
