#include "script/EngineTranslatorHost.hpp"

#include "engine/ObjectTypes.hpp"
#include "engine/ScriptGameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/Eval.hpp"

namespace torvane {

EngineTranslatorHost::EngineTranslatorHost(const ObjectTypes& types, const js::ClassTable& engineTable, Eval& eval)
    : types_(types), engineTable_(engineTable), eval_(eval)
{
}

bool EngineTranslatorHost::IsObjectType(std::string_view command) const { return types_.IsEngineCommand(command); }

bool EngineTranslatorHost::TypeHasMember(std::string_view command, std::string_view member) const
{
    const GameObjectPtr prototype = types_.prototype(command);
    return prototype && prototype->hasMember(member);
}

bool EngineTranslatorHost::GeometryHasMember(std::string_view command, std::string_view member) const
{
    const auto* prototype = dynamic_cast<const ScriptGameObject*>(types_.prototype(command).get());
    if (!prototype || !prototype->hasMember("geometry"))
        return false;
    const js::Value geometry = prototype->value().get("geometry");
    return geometry.isObject() && geometry.has(member);
}

bool EngineTranslatorHost::IsEngineMember(std::string_view name) const { return engineTable_.hasMember(name); }

bool EngineTranslatorHost::Compiles(std::string_view program)
{
    try {
        eval_.checkSyntax(program);
        return true;
    } catch (const js::ScriptError&) {
        return false;
    }
}

}  // namespace torvane
