/*
 * Keeps a local copy of named slots in step with a server. Local calls each become a one-event
 * message through transmit(); the server's messages enter at receive(), which updates the copy and
 * then tells the handlers. used_ gates the incoming side, so use() has to come first, while
 * connected_ waits for the server's use success. release() and detach() both clear the connection
 * pointer, after which transmit() just logs.
 */
#include "platform/net/SharedObject.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/RtmpConnection.hpp"

namespace torvane::net {

SharedObject::SharedObject(RtmpConnection* connection, std::string name, Persistence persistence)
    : connection_(connection), name_(std::move(name)), persistence_(persistence)
{}

const codec::AmfValue* SharedObject::get(const std::string& slot) const
{
    auto it = data_.find(slot);
    return it == data_.end() ? nullptr : &it->second;
}

void SharedObject::transmit(SharedObjectEvent event)
{
    if (connection_ == nullptr || !connection_->isConnected()) {
        spdlog::debug("shared object {}: not connected, event {} dropped", name_, static_cast<int>(event.type));
        return;
    }
    SharedObjectMessage message;
    message.name = name_;
    message.version = version_;
    message.persistent = persistence_ == Persistence::Yes;
    message.events.push_back(std::move(event));
    connection_->sendSharedObject(message);
}

void SharedObject::use()
{
    used_ = true;
    transmit(SharedObjectEvent(SharedObjectEventType::Use));
}

void SharedObject::release()
{
    // The release event goes out before connection_ is cleared, because transmit() drops events
    // without a connection.
    if (used_) transmit(SharedObjectEvent(SharedObjectEventType::Release));
    used_ = false;
    connected_ = false;
    data_.clear();
    if (connection_ != nullptr) {
        // The member is cleared first and the call made through a local, so no member is touched
        // once forget() has run. A second release() finds no connection and sends nothing.
        RtmpConnection* connection = connection_;
        connection_ = nullptr;
        connection->forget(this);  // may free the connection's own reference to this object
    }
}

// The value is copied into the event because the local slot needs it too. Offline, transmit()
// returns normally, so the local copy still takes the value.
void SharedObject::setProperty(const std::string& slot, codec::AmfValue value)
{
    SharedObjectEvent event{SharedObjectEventType::RequestChange};
    event.name = slot;
    event.value = value;
    transmit(std::move(event));  // first: a value that cannot be sent leaves the slot as it was
    data_[slot] = std::move(value);
}

void SharedObject::deleteProperty(const std::string& slot)
{
    SharedObjectEvent event{SharedObjectEventType::RequestRemove};
    event.name = slot;
    data_.erase(slot);
    transmit(std::move(event));
}

void SharedObject::send(const std::string& handler, std::vector<codec::AmfValue> args)
{
    SharedObjectEvent event{SharedObjectEventType::SendMessage};
    event.handler = handler;
    event.args = std::move(args);
    transmit(std::move(event));
}

// Hands over the gathered changes as one batch and leaves the caller's list empty, so later
// changes start a new batch. An empty list makes no call.
void SharedObject::flush(std::vector<SharedObjectChange>& changes)
{
    if (changes.empty()) return;
    std::vector<SharedObjectChange> batch;
    batch.swap(changes);
    if (onSync_) onSync_(batch);
}

// Applies events in order and gathers slot changes for the sync handler. With change a, broadcast,
// change b, the handlers see a sync for a, the message, then a sync for b.
void SharedObject::receive(const SharedObjectMessage& message)
{
    if (!used_) return;  // a late message for an object already released
    version_ = message.version;
    std::vector<SharedObjectChange> changes;
    for (const auto& event : message.events) {
        switch (event.type) {
        case SharedObjectEventType::UseSuccess:
            connected_ = true;
            // Old slots go before the new ones come: change events later in the same message fill
            // the copy again and are reported after this clear.
            data_.clear();
            changes.push_back({"clear", ""});
            break;
        case SharedObjectEventType::Change:
            data_[event.name] = event.value;
            changes.push_back({"change", event.name});
            break;
        case SharedObjectEventType::Success: changes.push_back({"success", event.name}); break;
        case SharedObjectEventType::Remove:
            data_.erase(event.name);
            changes.push_back({"delete", event.name});
            break;
        case SharedObjectEventType::Clear:
            data_.clear();
            changes.push_back({"clear", ""});
            break;
        case SharedObjectEventType::SendMessage:
            // Slots changed before the broadcast are seen before it.
            flush(changes);
            // The flush above runs the sync handler, which may have released the object.
            if (!used_) return;
            if (onMessage_) onMessage_(event.handler, event.args);
            break;
        case SharedObjectEventType::Status:
            flush(changes);
            if (!used_) return;
            if (onStatus_) onStatus_(event.code, event.level);
            break;
        default: break;  // requests are the client's own kinds
        }
        if (!used_) return;  // released from a handler
    }
    flush(changes);
}

// Unlike release(), this sends nothing and leaves the slots readable; clearing used_ makes
// receive() ignore later messages.
void SharedObject::detach()
{
    connection_ = nullptr;
    connected_ = false;
    used_ = false;
}

}  // namespace torvane::net
