#pragma once

#include <string_view>

#include "script/TranslatorHost.hpp"

namespace torvane {

class Eval;
class ObjectTypes;

namespace js {
class ClassTable;
}

// The translator's questions answered by the engine: object types and their members from the
// prototypes, the engine's script surface from its class table, and the expression check by
// the compiler wrapper's syntax check, which leaves the program cache alone.
class EngineTranslatorHost : public TranslatorHost {
public:
    EngineTranslatorHost(const ObjectTypes& types, const js::ClassTable& engineTable, Eval& eval);

    bool IsObjectType(std::string_view command) const override;
    bool TypeHasMember(std::string_view command, std::string_view member) const override;
    bool GeometryHasMember(std::string_view command, std::string_view member) const override;
    bool IsEngineMember(std::string_view name) const override;
    bool Compiles(std::string_view program) override;

private:
    const ObjectTypes& types_;
    const js::ClassTable& engineTable_;
    Eval& eval_;
};

}  // namespace torvane
