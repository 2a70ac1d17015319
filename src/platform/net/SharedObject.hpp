#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec/AmfValue.hpp"
#include "platform/net/SharedObjectMessage.hpp"

namespace torvane::net {

class RtmpConnection;

enum class Persistence { No, Yes };

// One entry of a synchronisation event: `code` is "clear" (the local copy was emptied, as on
// a successful use), "change" (another client set the slot), "success" (the server took this
// client's own write), "delete" (the slot was removed) or "reject".
struct SharedObjectChange {
    std::string code;
    std::string name;
};

// A remote shared object of one connection: named slots that every client using it sees,
// and broadcasts to named handlers. Made by RtmpConnection::sharedObject; the connection
// routes the server's messages here. Writes go out at once and are mirrored locally; a
// write while the connection is not up is dropped with a trace.
class SharedObject {
public:
    using SyncHandler = std::function<void(const std::vector<SharedObjectChange>&)>;
    using MessageHandler = std::function<void(const std::string& handler, const std::vector<codec::AmfValue>& args)>;
    using StatusHandler = std::function<void(const std::string& code, const std::string& level)>;

    SharedObject(RtmpConnection* connection, std::string name, Persistence persistence);

    const std::string& name() const { return name_; }
    // True from the server's use success until release, or until the connection goes.
    bool isConnected() const { return connected_; }

    void use();
    void release();
    void setProperty(const std::string& slot, codec::AmfValue value);
    void deleteProperty(const std::string& slot);
    // Broadcasts `args` to `handler` on every client of the object, this one included.
    void send(const std::string& handler, std::vector<codec::AmfValue> args);

    const std::map<std::string, codec::AmfValue>& data() const { return data_; }
    const codec::AmfValue* get(const std::string& slot) const;

    void setSyncHandler(SyncHandler fn) { onSync_ = std::move(fn); }
    void setMessageHandler(MessageHandler fn) { onMessage_ = std::move(fn); }
    void setStatusHandler(StatusHandler fn) { onStatus_ = std::move(fn); }

private:
    friend class RtmpConnection;
    void receive(const SharedObjectMessage& message);
    void detach();

    void transmit(SharedObjectEvent event);
    void flush(std::vector<SharedObjectChange>& changes);

    RtmpConnection* connection_;
    std::string name_;
    Persistence persistence_;
    bool used_ = false;
    bool connected_ = false;
    std::uint32_t version_ = 0;
    std::map<std::string, codec::AmfValue> data_;
    SyncHandler onSync_;
    MessageHandler onMessage_;
    StatusHandler onStatus_;
};

}  // namespace torvane::net
