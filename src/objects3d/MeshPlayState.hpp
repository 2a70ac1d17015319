#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/js/Callable.hpp"
#include "platform/js/Value.hpp"
#include "platform/scene3d/Mesh.hpp"

namespace torvane {

class MyMesh;

namespace scene3d {
class SkeletonAnimationState;
}

// What a mesh object does while the game plays: the script event listeners it keeps (on its
// pointer events only while it plays) and the skeleton animation it runs. The mesh holds one
// and answers the script members through it.
class MeshPlayState {
public:
    explicit MeshPlayState(MyMesh& mesh) : mesh_(mesh) {}
    MeshPlayState(const MeshPlayState&) = delete;
    MeshPlayState& operator=(const MeshPlayState&) = delete;

    // Script event names ("Click", "Touch Begin" ...) to the pointer events they listen to.
    static const std::map<std::string, scene3d::PointerEventType>& eventTypes();

    // `eventClass` is an object with an `event` function; one registration per function.
    void AddEventListener(const std::string& eventType, const js::Value& eventClass, bool repeat);
    std::size_t eventCount() const { return eventList_.size(); }
    // Calls the function; a registration of it that fires once is gone before the call.
    void fire(const js::Callable& function);

    void Play();
    void Pause();
    void Stop();
    // The listeners go (`clean`).
    void clear() { eventList_.clear(); }

    void setPlayAnimation(const std::string& name);
    // A state the animation loader delivers: added to the animator's set, and the animation
    // asked for starts afresh.
    void OnLoadAnimationComplete(const std::shared_ptr<scene3d::SkeletonAnimationState>& state);
    void setAnimationSpeed(double speed);
    void StopAnimation();

private:
    struct Listener {
        js::Callable function;  // the event class's `event`: the registration's identity
        std::string eventType;  // display name
        bool repeat = true;
        scene3d::PointerListenerId attached = 0;
    };

    // A listener that throws leaves the others to go on.
    void forEachListener(void (MeshPlayState::*step)(Listener&), const char* doing);
    void attach(Listener& listener);
    void detach(Listener& listener);
    void startAnimation();

    MyMesh& mesh_;
    std::vector<Listener> eventList_;
};

}  // namespace torvane
