#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "online/NetworkObject.hpp"
#include "online/NetValues.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

class GameObject;

// The network members that meshes and 3D containers share: building and applying the state
// record through the engine's multiplayer rules, the send registration, and the script surface
// of the record (`getObjForMultiPlayer`, `setObjForMultiPlayer`, `multiPlayerProps`).
class NetworkMembers {
public:
    static std::optional<codec::AmfObject> build(NetworkObject& object, bool full);
    static void apply(NetworkObject& object, const codec::AmfObject& state, bool force);
    // Registers (or unregisters) the object for sending; only while the engine runs.
    static void registerSend(GameObject& object, const std::string& guid, bool on);

    // C has getObjForMultiPlayer(bool) and setObjForMultiPlayer(record, bool), and is a
    // NetworkObject.
    template <class C>
    static void bind(js::ClassBuilder<C>& b)
    {
        b.method("getObjForMultiPlayer",
                 [](C& c, const js::CallArgs& args) {
                     const auto record = c.getObjForMultiPlayer(args[0].toBoolean());
                     return record ? NetValues::toScript(args.heap(), codec::AmfValue(*record)) : js::Value::null();
                 })
            .method("setObjForMultiPlayer",
                    [](C& c, const js::CallArgs& args) {
                        const codec::AmfValue state = NetValues::fromScript(args[0]);
                        if (state.isObject()) {
                            c.setObjForMultiPlayer(state.asObject(), args[1].toBoolean());
                        }
                    })
            .property(
                "multiPlayerProps", [](C& c) { return propsValue(c); }, [](C& c, js::Value list) { setProps(c, list); })
            .property(
                "lastUpdateTime", [](C& c) { return c.lastUpdateTime; }, [](C& c, double v) { c.lastUpdateTime = v; });
    }

private:
    static js::Value propsValue(const NetworkObject& object);
    static void setProps(NetworkObject& object, const js::Value& list);
};

}  // namespace torvane
