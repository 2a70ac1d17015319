#pragma once

#include <string_view>

namespace torvane {

// What the translator asks of the engine while it translates: the object prototypes
// (`objectTypes`, keyed by lower-cased command name), the engine's script surface, and a test
// compile of a small program. The engine answers from its prototypes and class tables.
class TranslatorHost {
public:
    virtual ~TranslatorHost() = default;
    // The command makes an engine object (`IsEngineCommand` in its strict form).
    virtual bool IsObjectType(std::string_view command) const = 0;
    // The prototype of that object type has the property or operation.
    virtual bool TypeHasMember(std::string_view command, std::string_view member) const = 0;
    // The prototype has a geometry and the geometry has the member.
    virtual bool GeometryHasMember(std::string_view command, std::string_view member) const = 0;
    // The engine object offers the member to scripts (`math`, `camera`, `deltaTime` ...).
    virtual bool IsEngineMember(std::string_view name) const = 0;
    // Compiles the program and throws the result away. Must not touch the compiled program
    // that a package is written from.
    virtual bool Compiles(std::string_view program) = 0;
};

}  // namespace torvane
