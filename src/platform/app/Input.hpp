#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/app/EventLoop.hpp"
#include "platform/app/InputEvents.hpp"

namespace torvane::app {

// Where input events meet their listeners. The stage delivers what it reads from SDL; tests
// deliver records directly. Each listener runs under its own guard, so one that throws does not
// keep the event from the others.
class Input {
public:
    using Listener = std::function<void(const InputEvent&)>;
    using ErrorSink = std::function<void(std::exception_ptr)>;

    ListenerId addListener(Listener fn);
    // A listener for one kind of event: input.on<KeyEvent>([](const KeyEvent& k) { ... }).
    template <class T>
    ListenerId on(std::function<void(const T&)> fn)
    {
        return addListener([fn = std::move(fn)](const InputEvent& e) {
            if (const T* typed = std::get_if<T>(&e)) fn(*typed);
        });
    }
    void removeListener(ListenerId id);

    void deliver(const InputEvent& event);
    // Normally the event loop's uncaught-error road; without one errors are logged.
    void setErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> fn;
    };
    ListenerId nextId_ = 1;
    std::vector<Entry> listeners_;
    ErrorSink errorSink_;
};

}  // namespace torvane::app
