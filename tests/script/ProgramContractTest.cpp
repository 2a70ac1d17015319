// Every member the generated program names on the engine, its services, the objects and the
// records it makes must exist in the class table that receives it: a missing one turns its
// command into nothing, silently. The names are collected from the translator's own output over
// projects that use every command of the schema.
#include "GeneratedProgramFixture.hpp"

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/IntelliSenseUtils.hpp"
#include "engine/ObjectTypes.hpp"
#include "platform/js/Conversions.hpp"

namespace torvane::testing {
namespace {

using Names = std::set<std::string>;

// Commands with no code of their own at their place, or that shape the document itself.
const Names kStructure{"plintor", "level", "plugin", "comment", "vertexlist", "vertex", "animation", "else", "elseif"};
// Commands that act on the enclosing object, and the objects that take them: the others are
// never their receivers, since the translator hands each to the nearest object that does.
enum class Family { Mesh, Model, Container, Flat, Sky };
const std::map<std::string, std::set<Family>> kObjectCommands{
    // Meshes take every one; loaded models also take animations.
    {"loadanimation", {Family::Model}},
    // Containers take no pointer events, impulses or forces.
    {"impulse", {Family::Mesh, Family::Model}},
    {"force", {Family::Mesh, Family::Model}},
    {"ifmouse", {Family::Mesh, Family::Model, Family::Flat}},
    {"addraycast", {Family::Mesh, Family::Model, Family::Container}},
    {"rotatetowards", {Family::Mesh, Family::Model, Family::Container}},
    {"stopmotion", {Family::Mesh, Family::Model, Family::Container}},
    {"removeallrays", {Family::Mesh, Family::Model, Family::Container}},
    {"resetcollision", {Family::Mesh, Family::Model, Family::Container}},
    {"ifrayhit", {Family::Mesh, Family::Model, Family::Container}},
    {"ifcollision", {Family::Mesh, Family::Model, Family::Container}},
    // A spawned copy's first `Init` runs it: objects with an `Init` of their own.
    {"onspawn", {Family::Mesh, Family::Model, Family::Container}},
};

Family FamilyOf(const std::string& command)
{
    static const std::map<std::string, Family> special{{"model", Family::Model},       {"charictar", Family::Model},
                                                       {"merge", Family::Container},   {"vehicle", Family::Container},
                                                       {"terrain", Family::Container}, {"skybox", Family::Sky}};
    if (const auto found = special.find(command); found != special.end()) return found->second;
    return Family::Mesh;
}

std::string Value(const std::string& command, pugi::xml_node attribute)
{
    const std::string name = attribute.attribute("name").value();
    const std::string type = attribute.attribute("type").value();
    static const std::map<std::string, std::string> named = {{"eventType", "Click"},
                                                             {"transition", "easeIn"},
                                                             {"key", "Up"},
                                                             {"joyKey", "Up"},
                                                             {"joyName", "probejoy"},
                                                             {"buttonName", "probebutton"},
                                                             {"funcName", "probefunction"},
                                                             {"lookAtObject", "host"},
                                                             {"targetObject", "host"},
                                                             {"property", "x"},
                                                             {"endValue", "7"},
                                                             {"controllerType", "1"},
                                                             {"collisionShape", "Box"},
                                                             {"shadowType", "Hard"},
                                                             {"lightPicker", "probelight"},
                                                             {"fileName", "probe.awd"},
                                                             {"ip", "127.0.0.1"},
                                                             {"subject", "probe"},
                                                             {"seconds", "0.5"},
                                                             // A counted loop that ends.
                                                             {"from", "0"},
                                                             {"to", "3"},
                                                             {"step", "1"}};
    if (const auto found = named.find(name); found != named.end()) return found->second;
    if (name == "name") return "probe" + IntelliSenseUtils::ToLower(command.c_str());
    if (type == "boolean") return "1";
    if (type == "number") return "7";
    if (type == "picker") return "probe-" + IntelliSenseUtils::ToLower(name.c_str()) + ".png";
    return "probe" + name;
}

// One element for the command with every attribute row set.
std::string Element(pugi::xml_node command, const std::string& inner = "")
{
    const std::string name = command.attribute("name").value();
    std::string element = "<" + name;
    for (pugi::xml_node attribute : command.children("attribute"))
        element += std::string(" ") + attribute.attribute("name").value() + "=\"" + Value(name, attribute) + "\"";
    if (IntelliSenseUtils::ToLower(name.c_str()) == "if" || IntelliSenseUtils::ToLower(name.c_str()) == "ifkey")
        return element + "><Set var=\"n\" value=\"1\"/><ElseIf var=\"n\" eq=\"2\"/><Else/></" + name + ">";
    return element + ">" + inner + "</" + name + ">";
}

// The program text with its string literals emptied, so texts are not read as names.
std::string WithoutTexts(const std::string& program)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < program.size(); ++i) {
        const char c = program[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote) {
                quote = 0;
                out += c;
            }
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        out += c;
    }
    return out;
}

class ProgramContract : public GeneratedProgramFixture {
protected:
    IntelliSense& schema = IntelliSense::intelliSense();

    // Every command that is no object and no structure, once, with its attributes set.
    std::string Actions(Family family)
    {
        std::string body;
        for (pugi::xml_node command : schema.GetCommandList()) {
            const std::string name = IntelliSenseUtils::ToLower(command.attribute("name").value());
            if (IntelliSenseUtils::IsObjectCommand(command) || kStructure.count(name)) continue;
            if (const auto takers = kObjectCommands.find(name);
                takers != kObjectCommands.end() && !takers->second.count(family) &&
                !(family == Family::Model && takers->second.count(Family::Mesh)))
                continue;
            if (name == "restart" || name == "setlevel" || name == "incrementlevel" || name == "disconnect")
                continue;  // they would end the run being checked; their calls are checked on the engine below
            body += Element(command, name == "function" || name == "loop" || name == "timeout" || name == "onready"
                                         ? "<Set var=\"n\" value=\"2\"/>"
                                         : "");
        }
        return body;
    }

    // (receiver, member) pairs the program names, each with whether the receiver has it.
    void Collect(const std::string& program, const std::string& host, std::map<std::string, std::string>& failures)
    {
        const std::string code = WithoutTexts(program);
        // Members the program asks for before it uses them (`'EnableGizmo' in this.model`).
        static const std::regex guard(R"(['"]([A-Za-z_$][\w$]*)['"] in )");
        Names guarded;
        for (auto it = std::sregex_iterator(program.begin(), program.end(), guard); it != std::sregex_iterator(); ++it)
            guarded.insert((*it)[1].str());
        // Chains on the engine: each step must be a member of what the step before gives.
        static const std::regex engineChain(R"((^|[^\w$.])engine((\.[A-Za-z_$][\w$]*)+))");
        for (auto it = std::sregex_iterator(code.begin(), code.end(), engineChain); it != std::sregex_iterator();
             ++it) {
            std::string receiver = "engine";
            std::string rest = (*it)[2].str();
            while (!rest.empty()) {
                const std::size_t next = rest.find('.', 1);
                const std::string member = rest.substr(1, next == std::string::npos ? std::string::npos : next - 1);
                rest = next == std::string::npos ? "" : rest.substr(next);
                Check(receiver, member, failures);
                receiver += "." + member;
                if (!Eval("(function(){ try { var v = " + receiver +
                          "; return v !== null && typeof v == 'object'; } "
                          "catch (e) { return false; } })()")
                         .toBoolean())
                    break;  // a number, a function or nothing: its own members are the language's
            }
        }
        // The enclosing object's members and its geometry's.
        static const std::regex objectMember(R"(\bthis\.(parent\.)*model\.(geometry\.)?([A-Za-z_$][\w$]*))");
        const GameObjectPtr prototype = engine->objectTypes().prototype(IntelliSenseUtils::ToLower(host.c_str()));
        for (auto it = std::sregex_iterator(code.begin(), code.end(), objectMember); it != std::sregex_iterator();
             ++it) {
            const std::string member = (*it)[3].str();
            if (guarded.count(member)) continue;
            if ((*it)[2].matched) {
                if (!Eval("(function(){ var g = main.host.geometry; return g != null && '" + member + "' in g; })()")
                         .toBoolean())
                    failures[host + " geometry ." + member] = "no such member";
            } else if (!prototype || !prototype->hasMember(member)) {
                failures[host + "." + member] = "no such member";
            }
        }
        // Records the program fills: lights, fogs and materials, checked on the record made.
        static const std::regex record(R"(\n(light|fog|material)\.([A-Za-z_$][\w$]*)=)");
        for (auto it = std::sregex_iterator(code.begin(), code.end(), record); it != std::sregex_iterator(); ++it)
            Check("main." + RecordOf(code, it->position()), (*it)[2].str(), failures);
        // The 2D objects the tests look up by name.
        static const std::regex looked(R"(\b(joy|obj) != null && (joy|obj)\.([A-Za-z_$][\w$]*))");
        for (auto it = std::sregex_iterator(code.begin(), code.end(), looked); it != std::sregex_iterator(); ++it)
            Check((*it)[1].str() == "joy" ? "main.probejoy" : "main.probebutton", (*it)[3].str(), failures);
    }

    // The script name of the record filled at `at`: the last record named before it.
    static std::string RecordOf(const std::string& code, std::size_t at)
    {
        static const std::regex named(R"(\nmain\.([A-Za-z_$][\w$]*) = (light|fog|material);)");
        std::string name;
        const std::string before = code.substr(0, at);
        for (auto it = std::sregex_iterator(before.begin(), before.end(), named); it != std::sregex_iterator(); ++it)
            name = (*it)[1].str();
        return name;
    }

    void Check(const std::string& receiver, const std::string& member, std::map<std::string, std::string>& failures)
    {
        const std::string key = receiver + "." + member;
        if (!checked_.insert(key).second) return;
        const std::string test = "(function(){ try { var r = " + receiver +
                                 "; if (r === null || r === undefined) "
                                 "return 'is null'; return ('" +
                                 member +
                                 "' in Object(r)) ? '' : 'no such member'; } "
                                 "catch (e) { return 'fails: ' + e; } })()";
        const std::string answer = Text(test);
        if (!answer.empty()) failures[key] = answer;
    }

    Names checked_;
};

TEST_F(ProgramContract, EveryMemberTheProgramNamesExists)
{
    std::map<std::string, std::string> failures;
    const std::string others = R"(<Joystick name="probejoy"/><RoundButton name="probebutton"/>)";
    for (pugi::xml_node command : schema.GetCommandList()) {
        if (!IntelliSenseUtils::IsObjectCommand(command)) continue;
        const std::string host = command.attribute("name").value();
        const bool is3D = std::string_view(command.attribute("category").value()) == "Models";
        const Family family = is3D ? FamilyOf(IntelliSenseUtils::ToLower(host.c_str())) : Family::Flat;
        const std::string project =
            others + "<" + host + " name=\"host\" guid=\"G-host\">" + Actions(family) + "</" + host + ">";
        const std::string program = Play(project);
        RunUntilPlaying(3000);
        Advance(20);
        Collect(program, host, failures);
        checked_.clear();
    }
    // The commands that end or change the run, and the engine calls every program makes.
    const std::string program =
        Play(R"(<Cube name="host"><Restart/><SetLevel name="two"/><IncrementLevel/><Disconnect/></Cube>)");
    Collect(program, "Cube", failures);

    std::string list;
    for (const auto& [member, why] : failures) list += "\n  " + member + ": " + why;
    EXPECT_TRUE(failures.empty()) << failures.size() << " members the program names are missing:" << list;
}

}  // namespace
}  // namespace torvane::testing
