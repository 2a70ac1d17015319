/*
 * Answers the translator's questions by looking at live engine data: command names go to the
 * engine, members to the prototype objects, and engine members to the static class table. An
 * unknown command has no prototype, so its member questions come out false.
 */
#include "engine/EngineTranslatorHost.hpp"

#include <spdlog/spdlog.h>

#include "engine/ScriptGameObject.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

EngineTranslatorHost::EngineTranslatorHost(TorvaneEngine& engine, std::function<void(std::string_view)> compiles)
    : engine_(engine), compiles_(std::move(compiles))
{
}

bool EngineTranslatorHost::IsObjectType(std::string_view command) const
{
    return engine_.IsEngineCommand(command);
}

bool EngineTranslatorHost::TypeHasMember(std::string_view command, std::string_view member) const
{
    const GameObjectPtr prototype = engine_.objectTypes().prototype(command);
    return prototype && prototype->hasMember(member);
}

bool EngineTranslatorHost::GeometryHasMember(std::string_view command, std::string_view member) const
{
    // The cast of a null prototype is null too, so an unknown command and an object not backed by
    // a script value both end in false.
    const auto* prototype = dynamic_cast<const ScriptGameObject*>(engine_.objectTypes().prototype(command).get());
    if (!prototype || !prototype->hasMember("geometry")) {
        return false;
    }
    const js::Value geometry = prototype->value().get("geometry");
    return geometry.isObject() && geometry.has(member);
}

bool EngineTranslatorHost::IsEngineMember(std::string_view name) const
{
    return TorvaneEngine::table().hasMember(name);
}

bool EngineTranslatorHost::Compiles(std::string_view program)
{
    // Without a compile function each program counts as compiling.
    if (!compiles_) {
        return true;
    }
    try {
        compiles_(program);
        return true;
    } catch (const std::exception& error) {
        spdlog::debug("test compile failed: {}", error.what());
        return false;
    }
}

}  // namespace torvane
