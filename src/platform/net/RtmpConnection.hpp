#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/EventLoop.hpp"
#include "platform/app/Liveness.hpp"
#include "platform/codec/AmfValue.hpp"
#include "platform/net/RtmpChunkReader.hpp"
#include "platform/net/RtmpChunkWriter.hpp"
#include "platform/net/RtmpHandshake.hpp"
#include "platform/net/RtmpMessage.hpp"
#include "platform/net/RtmpTransport.hpp"
#include "platform/net/RtmpUrl.hpp"
#include "platform/net/SharedObject.hpp"

namespace torvane::net {

enum class ObjectEncoding { Amf0 = 0, Amf3 = 3 };

// A status event of the connection, as the server's info object or the client's own report.
struct RtmpStatus {
    std::string code;         // "NetConnection.Connect.Success", ".Failed", ".Rejected", ".Closed" ...
    std::string level;        // "status" or "error"
    std::string description;  // the server's text or the reason the client gives
    codec::AmfValue info;     // the server's whole info object, when it sent one
};

// An RTMP client connection on the app layer's event loop: a repeating timer polls the
// transport, so nothing blocks and every callback runs on the loop's one thread. It does the
// handshake, the chunk streams both ways with chunk-size changes, acknowledgements and ping
// answers, the `connect` command with its result or error, calls both ways, and carries
// the remote shared objects made from it.
//
// Every failure is reported once through the status handler and leaves the connection
// closed: a refused or failed open, a server that closes, a malformed or hostile stream, a
// connect that is not answered in time, a server that stops reading while the send queue
// grows past its limit. A handler may destroy the connection.
class RtmpConnection {
public:
    using StatusHandler = std::function<void(const RtmpStatus&)>;
    // Answers a call from the server; the value goes back as its result.
    using CallHandler =
        std::function<codec::AmfValue(const std::string& name, const std::vector<codec::AmfValue>& args)>;
    // `ok` false for an "_error" answer; `values` are the answer's values after the id.
    using ResultHandler = std::function<void(bool ok, const std::vector<codec::AmfValue>& values)>;

    enum class State { Idle, Connecting, Connected, Closed };

    static constexpr double kPollIntervalMs = 5;
    static constexpr double kConnectTimeoutMs = 10000;
    static constexpr std::uint32_t kOutgoingChunkSize = 4096;
    static constexpr std::uint32_t kWindowAckSize = 2500000;

    explicit RtmpConnection(app::EventLoop& loop, RtmpLimits limits = {});
    ~RtmpConnection();
    RtmpConnection(const RtmpConnection&) = delete;
    RtmpConnection& operator=(const RtmpConnection&) = delete;

    // Opens `uri` over TCP. A connection already open is closed first, without a report.
    // Throws std::invalid_argument for an address that is not "rtmp://host[:port]/app".
    void connect(const std::string& uri, ObjectEncoding encoding = ObjectEncoding::Amf0);
    // The same over a given transport.
    void connect(const std::string& uri, std::unique_ptr<RtmpTransport> transport,
                 ObjectEncoding encoding = ObjectEncoding::Amf0);
    // Closes at the caller's wish: no status is reported.
    void close();
    // Closes as a failure: "NetConnection.Connect.Failed" with `reason` goes to the status
    // handler, as for a failure of the connection itself.
    void abort(const std::string& reason);

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }
    const std::string& uri() const { return uri_; }
    // The encoding agreed in the connect answer; shared-object messages use it.
    ObjectEncoding objectEncoding() const { return encoding_; }
    const std::string& lastError() const { return lastError_; }
    // Bytes waiting to be sent; a peer that lets more than the limit pile up is dropped.
    std::size_t sendQueueBytes() const { return transport_ ? transport_->queuedBytes() : 0; }

    void setStatusHandler(StatusHandler fn) { onStatus_ = std::move(fn); }
    void setCallHandler(CallHandler fn) { onCall_ = std::move(fn); }

    // Calls `name` on the server; without a handler no answer is asked for.
    void call(const std::string& name, std::vector<codec::AmfValue> args, ResultHandler onResult = {});

    // The shared object of that name on this connection, made on first request.
    std::shared_ptr<SharedObject> sharedObject(const std::string& name, Persistence persistence = Persistence::No);

    // One poll of the transport; the connection's timer calls it.
    void pump();

private:
    friend class SharedObject;
    void sendSharedObject(const SharedObjectMessage& message);
    void forget(const SharedObject* object);

    void start(const std::string& uri, std::unique_ptr<RtmpTransport> transport, ObjectEncoding encoding);
    void process(codec::ByteView bytes);
    void handle(const RtmpMessage& message);
    void handleUserControl(const RtmpMessage& message);
    void handleCommand(const RtmpMessage& message, ObjectEncoding encoding);
    void handleSharedObject(const RtmpMessage& message, ObjectEncoding encoding);
    void onHandshakeDone();
    void send(RtmpMessageType type, codec::Bytes payload, std::uint32_t chunkStream = kCommandChunkStream);
    void sendControl(RtmpMessageType type, std::uint32_t value);
    // Closes and reports `code`; false when a handler destroyed the connection.
    bool fail(const std::string& code, const std::string& reason, codec::AmfValue info = {});
    void connectAnswer(bool ok, const std::vector<codec::AmfValue>& values);
    void teardown();
    // Runs a user handler under the loop's guard; false when it destroyed the connection.
    bool notify(const std::function<void()>& fn);

    app::EventLoop& loop_;
    RtmpLimits limits_;
    app::Liveness life_;  // ends with the connection: user handlers may destroy it

    State state_ = State::Idle;
    std::string uri_;
    RtmpUrl url_;
    ObjectEncoding requested_ = ObjectEncoding::Amf0;
    ObjectEncoding encoding_ = ObjectEncoding::Amf0;
    std::unique_ptr<RtmpTransport> transport_;
    app::Liveness session_;  // renewed on every open and teardown, so stale work stops
    double startMs_ = 0;
    app::TimerId pollTimer_ = 0;
    app::TimerId connectTimer_ = 0;
    std::string lastError_;
    bool sendOverflow_ = false;  // the send queue passed its limit; the next pump drops the peer

    RtmpHandshake handshake_;
    RtmpChunkReader reader_;
    RtmpChunkWriter writer_;
    codec::Bytes inbox_;

    std::uint64_t received_ = 0;      // bytes from the peer, handshake included
    std::uint64_t acknowledged_ = 0;  // received_ at the last acknowledgement
    std::uint32_t peerWindow_ = 0;    // the peer's acknowledgement window; 0 until it names one
    std::uint32_t announcedWindow_ = 0;

    double nextTransaction_ = 2;  // 1 is connect
    std::map<double, ResultHandler> pending_;
    std::map<std::string, std::shared_ptr<SharedObject>> sharedObjects_;

    StatusHandler onStatus_;
    CallHandler onCall_;
};

}  // namespace torvane::net
