/*
 * Answers the translator's questions about types and names from in-memory tables, and hands its
 * trial compiles to a real script heap. The constructor fills the tables, the three lookup methods
 * read them, and an unknown name gives false rather than an error. Compiles is the one method here
 * that changes state. Tables, counter and failure switch are public, so a test can alter or read
 * them between two calls on the translator.
 */
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/js/Heap.hpp"
#include "script/TranslatorHost.hpp"

namespace torvane::testing {

// Object types with the members the translator asks about, the engine's script surface by
// name, and a test compile on a heap of the test's own.
class FakeTranslatorHost : public TranslatorHost {
public:
    // The two sets stay apart because they lead to different targets: x on a cube becomes
    // this.model.x, while width becomes this.model.geometry.width.
    struct Type {
        std::set<std::string, std::less<>> members;
        std::set<std::string, std::less<>> geometry;
    };

    FakeTranslatorHost()
    {
        const std::set<std::string, std::less<>> mesh{"name",
                                                      "id",
                                                      "x",
                                                      "y",
                                                      "z",
                                                      "rotationX",
                                                      "rotationY",
                                                      "rotationZ",
                                                      "localRotationX",
                                                      "visible",
                                                      "texture",
                                                      "mass",
                                                      "collision",
                                                      "static",
                                                      "multiPlayerInstance",
                                                      "Remove",
                                                      "StopMotion",
                                                      "RemoveAllRays",
                                                      "ResetCollision",
                                                      "customVertexList",
                                                      "AddEventListener"};
        types["cube"] = {mesh, {"width", "height", "depth", "segmentsW", "segmentsH"}};
        types["sphere"] = {mesh, {"radius", "segmentsW", "segmentsH"}};
        types["model"] = {mesh, {}};
        // Each type holds its own copy of the mesh set, so this name is added to models without
        // reaching cube or sphere.
        types["model"].members.insert("isModel");
        types["label"] = {{"name", "id", "x", "y", "text", "visible", "Remove"}, {}};
        types["button"] = {{"name", "id", "x", "y", "text", "visible", "Remove", "Pressed"}, {}};
        // A dotted path that starts with one of these is written under engine, as camera.x becomes
        // engine.camera.x; box.x goes under main instead.
        engineMembers = {"math", "string", "random", "camera", "setup", "multiplayer", "keys", "deltaTime", "running"};
    }

    bool IsObjectType(std::string_view command) const override
    {
        // Commands arrive in lower case, so a test for a Boom element sets "boom". The check for
        // empty keeps the switch off by default.
        if (!throwOn.empty() && command == throwOn) throw std::runtime_error("no prototype for " + throwOn);
        return types.contains(std::string(command));
    }
    bool TypeHasMember(std::string_view command, std::string_view member) const override
    {
        // The map has no transparent comparator, so the key must be a std::string; the member sets
        // take the view directly.
        auto type = types.find(std::string(command));
        return type != types.end() && type->second.members.contains(member);
    }
    bool GeometryHasMember(std::string_view command, std::string_view member) const override
    {
        auto type = types.find(std::string(command));
        return type != types.end() && type->second.geometry.contains(member);
    }
    bool IsEngineMember(std::string_view name) const override { return engineMembers.contains(name); }
    bool Compiles(std::string_view program) override
    {
        // Counted before the attempt, so programs that fail to compile count too.
        ++compiles;
        try {
            // The program is compiled but not run, so it may name things this heap does not
            // define.
            heap.compile(program, "check");
            return true;
        } catch (const js::ScriptError&) {
            return false;
        }
    }

    std::map<std::string, Type> types;
    std::set<std::string, std::less<>> engineMembers;
    int compiles = 0;
    std::string throwOn;  // IsObjectType fails for this command
    js::Heap heap;
};

}  // namespace torvane::testing
