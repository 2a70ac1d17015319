#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

namespace torvane {

enum class PointerPhase { Down, Up, Move, Leave };

// One pointer event as the stage or the 3D view hands it to its listeners.
struct PointerInput {
    glm::vec2 stage{0.0f};      // stage pixels, origin top left
    glm::vec2 movement{0.0f};   // since the last move; what a locked mouse still reports
    std::int64_t pointer = -1;  // -1 the mouse, else a touch id
    // Keeps the event from the listeners after this one.
    void stopImmediatePropagation() { stopped = true; }
    bool stopped = false;
};

// The pointer events of one display object (the stage, the 3D view), with listeners called in
// the order they were added. The shell feeds it; the camera controller and the gizmo listen.
class PointerEvents {
public:
    using Listener = std::function<void(PointerInput&)>;
    using ListenerId = std::uint64_t;  // 0 is never a live listener

    ListenerId on(PointerPhase phase, Listener listener);
    void off(ListenerId id);  // unknown ids are ignored
    // A listener added while the event runs hears the next one; one removed hears no more.
    void dispatch(PointerPhase phase, PointerInput input);
    std::size_t listenerCount(PointerPhase phase) const;
    // Where the last event of any phase was.
    glm::vec2 position() const { return position_; }

private:
    struct Entry {
        ListenerId id;
        PointerPhase phase;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    ListenerId next_ = 1;
    glm::vec2 position_{0.0f};
};

}  // namespace torvane
