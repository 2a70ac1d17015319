/*
 * Hands each input event to the registered listeners in the order they were added, and lets a
 * listener add or remove others during the call.
 */
#include "platform/app/Input.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace torvane::app {

ListenerId Input::addListener(Listener fn)
{
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(fn))});
    return id;
}

void Input::removeListener(ListenerId id)
{
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void Input::deliver(const InputEvent& event)
{
    // The copy keeps the iteration valid when a listener changes the list, and keeps a listener
    // that removes itself alive until it returns. Those added meanwhile wait for the next event.
    const std::vector<Entry> snapshot = listeners_;
    for (const auto& entry : snapshot) {
        const bool live =
            std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.id == entry.id; });
        if (!live) continue;
        try {
            (*entry.fn)(event);
        } catch (...) {
            if (errorSink_) {
                errorSink_(std::current_exception());
            } else {
                spdlog::error("input listener threw");
            }
        }
    }
}

}  // namespace torvane::app
