#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/codec/AmfValue.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

// What the multiplayer object needs of an object whose state travels between players: its
// members by script name (read and written through its class table), the keys of its state
// record and the state kept between two builds of that record.
class NetworkObject {
public:
    NetworkObject();  // the keys of 3D objects
    virtual ~NetworkObject() = default;

    virtual js::ScriptObject& netMembers() = 0;
    // Optional operations used by name when the class has them; false when it has none.
    virtual bool resetCollision() { return false; }
    virtual bool clearNetNames() { return false; }

    // The keys of the state record, in order.
    std::vector<std::string> multiPlayerProps;
    // Change set of the last build, and the record that build made.
    std::optional<codec::AmfObject> deltaProps;
    std::optional<codec::AmfObject> lastMultiplayerObject;
    // `time` of the last applied record, on the sender's clock.
    double lastUpdateTime = 0;
};

}  // namespace torvane
