/*
 * Answers the translator's questions from live engine data instead of a separate list. Questions
 * about types go to prototype objects, those about the engine's script surface to its class table,
 * and syntax questions to Eval. The three are held by reference and must outlive this object.
 */
#include "script/EngineTranslatorHost.hpp"

#include "engine/ObjectTypes.hpp"
#include "engine/ScriptGameObject.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/Eval.hpp"

namespace torvane {

EngineTranslatorHost::EngineTranslatorHost(const ObjectTypes& types, const js::ClassTable& engineTable, Eval& eval)
    : types_(types), engineTable_(engineTable), eval_(eval)
{}

bool EngineTranslatorHost::IsObjectType(std::string_view command) const { return types_.IsEngineCommand(command); }

bool EngineTranslatorHost::TypeHasMember(std::string_view command, std::string_view member) const
{
    const GameObjectPtr prototype = types_.prototype(command);
    // A command without a prototype has no members, so the answer is false rather than an error.
    return prototype && prototype->hasMember(member);
}

bool EngineTranslatorHost::GeometryHasMember(std::string_view command, std::string_view member) const
{
    const GameObjectPtr prototype = types_.prototype(command);
    if (!prototype || !prototype->hasMember("geometry")) return false;
    // A C++ object answers from its geometry's class table, a script object from its members.
    if (auto* native = dynamic_cast<js::ScriptObject*>(prototype.get())) {
        const js::Value geometry = native->getProperty("geometry");
        // A geometry backed by a C++ object is asked through its own member lookup; a plain script
        // object falls through to the property test below.
        if (const js::ScriptObject* view = geometry.native()) return view->hasMember(member);
        return geometry.isObject() && geometry.has(member);
    }
    const auto* script = dynamic_cast<const ScriptGameObject*>(prototype.get());
    if (!script) return false;
    const js::Value geometry = script->value().get("geometry");
    return geometry.isObject() && geometry.has(member);
}

bool EngineTranslatorHost::IsEngineMember(std::string_view name) const { return engineTable_.hasMember(name); }

bool EngineTranslatorHost::Compiles(std::string_view program)
{
    // Only a script error means "does not compile". Other exceptions, such as the logic_error Eval
    // throws after dispose, pass through to the caller.
    try {
        eval_.checkSyntax(program);
        return true;
    } catch (const js::ScriptError&) {
        return false;
    }
}

}  // namespace torvane
