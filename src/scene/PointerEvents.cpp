/*
 * Keeps listeners in the order they were added and hands an event to those of its phase. Dispatch
 * works from a snapshot of ids and looks each one up again just before its call, so a listener may
 * add or remove others, or itself, while an event runs.
 */
#include "scene/PointerEvents.hpp"

#include <algorithm>

namespace torvane {

PointerEvents::ListenerId PointerEvents::on(PointerPhase phase, Listener listener)
{
    const ListenerId id = next_++;
    listeners_.push_back(Entry{id, phase, std::move(listener)});
    return id;
}

void PointerEvents::off(ListenerId id)
{
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void PointerEvents::dispatch(PointerPhase phase, PointerInput input)
{
    // Set before the listeners run, so position() read inside one already gives this event's
    // place.
    position_ = input.stage;
    std::vector<ListenerId> ids;
    for (const Entry& e : listeners_) {
        if (e.phase == phase) {
            ids.push_back(e.id);
        }
    }
    for (ListenerId id : ids) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == listeners_.end()) {
            continue;
        }
        Listener listener = it->listener;  // the call may remove it
        listener(input);
        if (input.stopped) {
            break;
        }
    }
}

std::size_t PointerEvents::listenerCount(PointerPhase phase) const
{
    return std::count_if(listeners_.begin(), listeners_.end(), [phase](const Entry& e) { return e.phase == phase; });
}

}  // namespace torvane
