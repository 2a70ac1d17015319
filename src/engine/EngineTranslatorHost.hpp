#pragma once

#include <functional>
#include <string_view>

#include "script/TranslatorHost.hpp"

namespace torvane {

class TorvaneEngine;

// The translator's questions answered by the engine: object types from its prototypes, members
// from the prototypes and the engine's own class table, and a test compile that leaves the
// compiled program alone.
class EngineTranslatorHost final : public TranslatorHost {
public:
    // `compiles` throws when the program does not compile.
    EngineTranslatorHost(TorvaneEngine& engine, std::function<void(std::string_view program)> compiles);

    bool IsObjectType(std::string_view command) const override;
    bool TypeHasMember(std::string_view command, std::string_view member) const override;
    bool GeometryHasMember(std::string_view command, std::string_view member) const override;
    bool IsEngineMember(std::string_view name) const override;
    bool Compiles(std::string_view program) override;

private:
    TorvaneEngine& engine_;
    std::function<void(std::string_view)> compiles_;
};

}  // namespace torvane
