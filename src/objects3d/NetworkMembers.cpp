/*
 * Connects networked objects to the engine's multiplayer rules and gives scripts access to their
 * list of sent properties. Building and applying a record both go through the utilities of the
 * current engine. Registration hands the live object to the multiplayer service, while the
 * property list is copied between a C++ vector and a script array.
 */
#include "objects3d/NetworkMembers.hpp"

#include <memory>

#include "engine/TorvaneEngine.hpp"
#include "online/MyMultiPlayer.hpp"
#include "platform/js/Heap.hpp"
#include "platform/scene3d/Node.hpp"

namespace torvane {

std::optional<codec::AmfObject> NetworkMembers::build(NetworkObject& object, bool full)
{
    return MyMultiPlayer::utilsOf(TorvaneEngine::GetEngine()).getObjForMultiPlayer(object, full);
}

void NetworkMembers::apply(NetworkObject& object, const codec::AmfObject& state, bool force)
{
    MyMultiPlayer::utilsOf(TorvaneEngine::GetEngine()).setObjForMultiPlayer(object, state, force);
}

void NetworkMembers::registerSend(GameObject& object, const std::string& guid, bool on)
{
    TorvaneEngine* e = TorvaneEngine::GetEngine();
    MyMultiPlayer* multiplayer = MyMultiPlayer::of(e);
    // The caller gets no sign that nothing was registered.
    if (!multiplayer || !e->running()) {
        return;
    }
    if (on) {
        auto* node = dynamic_cast<scene3d::Node*>(&object);
        // The service needs shared ownership, so the node's own weak pointer is locked. An object
        // no shared pointer owns gives null and is not added.
        if (const auto self = node ? std::dynamic_pointer_cast<GameObject>(node->weak_from_this().lock()) : nullptr) {
            multiplayer->addObject(guid, self);
        }
    } else {
        multiplayer->removeObject(guid, &object);
    }
}

js::Value NetworkMembers::propsValue(const NetworkObject& object)
{
    js::Heap* heap = js::Heap::current();
    if (!heap) {
        return js::Value::null();
    }
    // The array is new on each read: a script that changes it must assign it back to reach the
    // object.
    js::Value list = heap->makeArray();
    for (std::uint32_t i = 0; i < object.multiPlayerProps.size(); ++i) {
        list.set(i, js::Value(object.multiPlayerProps[i]));
    }
    return list;
}

void NetworkMembers::setProps(NetworkObject& object, const js::Value& list)
{
    // A value that is not an array leaves the old list standing, while an empty array clears it.
    if (!list.isArray()) {
        return;
    }
    object.multiPlayerProps.clear();
    for (std::uint32_t i = 0, n = list.length(); i < n; ++i) {
        object.multiPlayerProps.push_back(list.get(i).toString());
    }
}

}  // namespace torvane
