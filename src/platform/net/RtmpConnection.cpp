/*
 * Drives an RTMP client session over a polled transport. start() sends the opening handshake bytes
 * and sets a poll timer; each pump() gathers received bytes and process() passes them to the
 * handshake, then to the chunk reader, whose whole messages handle() sorts by type. Outgoing
 * messages go through send(), which cuts them into chunks and enforces the queue limit. A handler
 * run by notify() may close, reopen or destroy the connection, so code that goes on after one
 * first checks a watch on life_ or session_. Failures end in fail(), which tears down before it
 * reports.
 */
#include "platform/net/RtmpConnection.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "platform/codec/Amf0.hpp"
#include "platform/codec/Amf0Writer.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/net/RtmpError.hpp"
#include "platform/net/RtmpSocket.hpp"

namespace torvane::net {

namespace {

using codec::AmfValue;

constexpr std::uint16_t kPingRequest = 6;
constexpr std::uint16_t kPingResponse = 7;

// Most significant byte first: 00 26 25 A0 gives 2500000. The bytes are widened before the shift,
// because 0x80 or more shifted by 24 as a plain int would reach the sign bit.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Empty when info is no object, the key is absent or its value is not a string, so callers need
// only test for empty.
std::string textMember(const AmfValue& info, std::string_view key)
{
    if (!info.isObject()) return {};
    const AmfValue* v = info.asObject().get(key);
    return v != nullptr && v->isString() ? v->asString() : std::string();
}

RtmpUrl parseOrThrow(const std::string& uri)
{
    auto url = RtmpUrl::parse(uri);
    if (!url) throw std::invalid_argument("not an RTMP address: " + uri);
    return *url;
}

}  // namespace

RtmpConnection::RtmpConnection(app::EventLoop& loop, RtmpLimits limits) : loop_(loop), limits_(limits), reader_(limits)
{}

RtmpConnection::~RtmpConnection()
{
    // With life_ ended first, notify() and results posted by call() already count the connection
    // as gone during teardown(). session_ ends last because teardown() renews it.
    life_.end();
    teardown();
    session_.end();
}

void RtmpConnection::connect(const std::string& uri, ObjectEncoding encoding)
{
    const RtmpUrl url = parseOrThrow(uri);
    start(uri, std::make_unique<RtmpSocket>(url.host, url.port), encoding);
}

void RtmpConnection::connect(const std::string& uri, std::unique_ptr<RtmpTransport> transport, ObjectEncoding encoding)
{
    start(uri, std::move(transport), encoding);
}

void RtmpConnection::start(const std::string& uri, std::unique_ptr<RtmpTransport> transport, ObjectEncoding encoding)
{
    // Parsing comes before teardown(), so an invalid address throws and leaves an open connection
    // as it was.
    url_ = parseOrThrow(uri);
    teardown();
    session_.renew();
    uri_ = uri;
    requested_ = encoding_ = encoding;
    handshake_ = RtmpHandshake();
    reader_ = RtmpChunkReader(limits_);
    // A new writer is back at 128-byte chunks, since the new peer has not been told of a larger
    // size.
    writer_ = RtmpChunkWriter();
    inbox_.clear();
    received_ = acknowledged_ = 0;
    peerWindow_ = announcedWindow_ = 0;
    nextTransaction_ = 2;
    lastError_.clear();
    sendOverflow_ = false;
    startMs_ = loop_.nowMs();
    transport_ = std::move(transport);
    state_ = State::Connecting;

    transport_->send(handshake_.start(static_cast<std::uint32_t>(startMs_), std::random_device{}()));
    pollTimer_ = loop_.setTimer(kPollIntervalMs, app::Repeating::Yes, [this] { pump(); });
    connectTimer_ = loop_.setTimer(kConnectTimeoutMs, app::Repeating::No, [this] {
        // The one-shot timer has fired, so its id is cleared before fail() reaches teardown(),
        // which cancels ids that are not 0.
        connectTimer_ = 0;
        fail("NetConnection.Connect.Failed", "the server did not answer the connect within " +
                                                 std::to_string(static_cast<int>(kConnectTimeoutMs)) + " ms");
    });
}

// Drops transport, timers, shared objects and waiting calls, and calls no status or result handler
// itself: those still in pending_ are discarded unrun. Renewing session_ first expires the watches
// held by pump(), process() and handleCommand(), so they stop once control returns to them. An
// Idle connection stays Idle.
void RtmpConnection::teardown()
{
    session_.renew();
    if (pollTimer_ != 0) loop_.cancelTimer(pollTimer_);
    if (connectTimer_ != 0) loop_.cancelTimer(connectTimer_);
    pollTimer_ = connectTimer_ = 0;
    if (transport_) {
        transport_->close();
        transport_.reset();
    }
    // The member map is emptied before detach() runs, so a forget() made during the loop finds
    // nothing to erase and cannot disturb the iteration. The local map keeps the objects alive
    // until the end.
    auto objects = std::move(sharedObjects_);
    sharedObjects_.clear();
    for (auto& [name, object] : objects) object->detach();
    pending_.clear();
    if (state_ != State::Idle) state_ = State::Closed;
}

void RtmpConnection::close() { teardown(); }

void RtmpConnection::abort(const std::string& reason)
{
    if (state_ == State::Idle || state_ == State::Closed) return;
    fail("NetConnection.Connect.Failed", reason);
}

bool RtmpConnection::notify(const std::function<void()>& fn)
{
    // Taken before fn runs, since this may be gone afterwards; past runGuarded() only the local
    // watch is read.
    const app::Liveness::Watch alive = life_.watch();
    loop_.runGuarded(fn);
    return !alive.expired();
}

// Closes first and reports second, so the handler sees State::Closed and may call connect() again.
// The status and the handler are local copies, which outlive a handler that replaces itself
// through setStatusHandler() or destroys the connection.
bool RtmpConnection::fail(const std::string& code, const std::string& reason, AmfValue info)
{
    lastError_ = reason;
    spdlog::warn("RTMP {}: {} ({})", uri_, reason, code);
    teardown();
    RtmpStatus status{code, code == "NetConnection.Connect.Closed" ? "status" : "error", reason, std::move(info)};
    StatusHandler handler = onStatus_;
    return notify([&] {
        if (handler) handler(status);
    });
}

void RtmpConnection::pump()
{
    if (!transport_) return;
    RtmpTransport* transport = transport_.get();
    // The callback only collects bytes. They are handled after poll() returns, so a handler that
    // closes the connection does not destroy the transport while its poll() is still running.
    const TransportState state =
        transport->poll([this](codec::ByteView bytes) { inbox_.insert(inbox_.end(), bytes.begin(), bytes.end()); });
    const app::Liveness::Watch session = session_.watch();
    if (!inbox_.empty()) {
        codec::Bytes bytes;
        bytes.swap(inbox_);
        process(bytes);
        // A handler has closed, reopened or destroyed the connection: transport would dangle, and
        // members may be gone.
        if (session.expired()) return;
    }
    if (sendOverflow_) {
        fail(state_ == State::Connected ? "NetConnection.Connect.Closed" : "NetConnection.Connect.Failed",
             "the server reads nothing: more than " + std::to_string(limits_.maxSendQueueBytes) +
                 " bytes wait to be sent");
        return;
    }
    // Tested after the bytes are processed, so a refusal that arrives together with the close is
    // reported with the server's own code.
    if (state == TransportState::Closed || state == TransportState::Failed) {
        // Copied, because fail() destroys the transport that holds the text.
        const std::string reason = transport->error().empty() ? "connection lost" : transport->error();
        if (state_ == State::Connected)
            fail("NetConnection.Connect.Closed", "the server closed the connection: " + reason);
        else
            fail("NetConnection.Connect.Failed", reason);
    }
}

void RtmpConnection::process(codec::ByteView bytes)
{
    const app::Liveness::Watch session = session_.watch();
    try {
        received_ += bytes.size();
        if (!handshake_.done()) {
            codec::Bytes reply;
            const std::size_t used = handshake_.feed(bytes, reply);
            if (!reply.empty()) transport_->send(reply);
            // Bytes behind the handshake in the same read already belong to the chunk stream.
            bytes = bytes.subspan(used);
            if (!handshake_.done()) return;
            onHandshakeDone();
        }
        std::vector<RtmpMessage> messages;
        reader_.feed(bytes, messages);
        // The window test uses the full 64-bit counts, while the total sent is cut to 32 bits and
        // so wraps at 4 GiB. With a window of 2500000 and the last report at 1000000, the next
        // goes out once received_ reaches 3500000. A window named in this batch takes effect on
        // the next call.
        if (peerWindow_ != 0 && received_ - acknowledged_ >= peerWindow_) {
            sendControl(RtmpMessageType::Acknowledgement, static_cast<std::uint32_t>(received_));
            acknowledged_ = received_;
        }
        for (const auto& message : messages) {
            handle(message);
            if (session.expired()) return;
        }
    } catch (const RtmpError& e) {
        if (session.expired()) return;
        fail(state_ == State::Connected ? "NetConnection.Connect.Closed" : "NetConnection.Connect.Failed", e.what());
    } catch (const codec::DecodeError& e) {
        if (session.expired()) return;
        fail(state_ == State::Connected ? "NetConnection.Connect.Closed" : "NetConnection.Connect.Failed",
             std::string("RTMP: undecodable message: ") + e.what());
    }
}

void RtmpConnection::onHandshakeDone()
{
    sendControl(RtmpMessageType::WindowAckSize, kWindowAckSize);
    announcedWindow_ = kWindowAckSize;
    // SetChunkSize must itself go out in the old chunk size. Only then does the writer switch, so
    // the peer reads the connect command with the size it has just been told.
    sendControl(RtmpMessageType::SetChunkSize, kOutgoingChunkSize);
    writer_.setChunkSize(kOutgoingChunkSize);

    codec::AmfObject command;
    command.set("app", AmfValue(url_.app));
    command.set("type", AmfValue("nonprivate"));
    command.set("tcUrl", AmfValue(url_.tcUrl));
    command.set("fpad", AmfValue(false));
    command.set("capabilities", AmfValue(15.0));
    command.set("objectEncoding", AmfValue(static_cast<double>(requested_)));
    codec::Amf0Writer writer;
    writer.write(AmfValue("connect"));
    // The transaction id handleCommand() looks for in the answer while Connecting.
    writer.write(AmfValue(1.0));
    writer.write(AmfValue(std::move(command)));
    send(RtmpMessageType::CommandAmf0, writer.take());
}

void RtmpConnection::send(RtmpMessageType type, codec::Bytes payload, std::uint32_t chunkStream)
{
    if (!transport_ || sendOverflow_) return;
    RtmpMessage message;
    message.chunkStreamId = chunkStream;
    message.timestamp = static_cast<std::uint32_t>(std::max(0.0, loop_.nowMs() - startMs_));
    message.type = static_cast<std::uint8_t>(type);
    message.payload = std::move(payload);
    codec::Bytes out;
    writer_.write(message, out);
    // The whole message is measured before a byte of it is queued, so the peer never gets part of
    // one. With the default limit of 8388608, a queue of 8388000 still takes 608 bytes but not
    // 609.
    if (transport_->queuedBytes() + out.size() > limits_.maxSendQueueBytes) {
        sendOverflow_ = true;  // dropped at the next pump, outside whatever handler sends now
        return;
    }
    transport_->send(out);
}

void RtmpConnection::sendControl(RtmpMessageType type, std::uint32_t value)
{
    codec::Bytes payload{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                         static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    send(type, std::move(payload), kControlChunkStream);
}

void RtmpConnection::handle(const RtmpMessage& message)
{
    // Stops be32() from reading past a short payload. A longer payload is accepted and its tail
    // ignored.
    auto needs = [&](std::size_t size) {
        if (message.payload.size() < size)
            throw RtmpError("message of type " + std::to_string(message.type) + " has " +
                            std::to_string(message.payload.size()) + " bytes, fewer than " + std::to_string(size));
    };
    switch (static_cast<RtmpMessageType>(message.type)) {
    case RtmpMessageType::Acknowledgement: needs(4); return;
    case RtmpMessageType::UserControl: handleUserControl(message); return;
    case RtmpMessageType::WindowAckSize:
        needs(4);
        peerWindow_ = be32(message.payload.data());
        return;
    case RtmpMessageType::SetPeerBandwidth: {
        needs(4);
        const std::uint32_t window = be32(message.payload.data());
        // Only a change is answered: after the 2500000 sent in onHandshakeDone(), a server that
        // asks for 2500000 gets no reply.
        if (window != announcedWindow_) {
            sendControl(RtmpMessageType::WindowAckSize, window);
            announcedWindow_ = window;
        }
        return;
    }
    case RtmpMessageType::CommandAmf0: handleCommand(message, ObjectEncoding::Amf0); return;
    case RtmpMessageType::CommandAmf3: handleCommand(message, ObjectEncoding::Amf3); return;
    case RtmpMessageType::SharedObjectAmf0: handleSharedObject(message, ObjectEncoding::Amf0); return;
    case RtmpMessageType::SharedObjectAmf3: handleSharedObject(message, ObjectEncoding::Amf3); return;
    default: return;  // data, audio and video messages carry nothing for this client
    }
}

void RtmpConnection::handleUserControl(const RtmpMessage& message)
{
    if (message.payload.size() < 2) throw RtmpError("user control message without an event type");
    const std::uint16_t event = static_cast<std::uint16_t>((message.payload[0] << 8) | message.payload[1]);
    if (event != kPingRequest) return;
    if (message.payload.size() < 6) throw RtmpError("ping request without a timestamp");
    // The answer is the two-byte event 7 followed by the request's four timestamp bytes, returned
    // as they came.
    codec::Bytes reply{0, static_cast<std::uint8_t>(kPingResponse)};
    reply.insert(reply.end(), message.payload.begin() + 2, message.payload.begin() + 6);
    send(RtmpMessageType::UserControl, std::move(reply), kControlChunkStream);
}

void RtmpConnection::handleCommand(const RtmpMessage& message, ObjectEncoding encoding)
{
    codec::ByteView body = message.payload;
    if (encoding == ObjectEncoding::Amf3) {
        if (body.empty()) throw RtmpError("empty AMF3 command");
        body = body.subspan(1);  // format byte
    }
    std::vector<AmfValue> values = codec::Amf0::readAll(body);
    if (values.size() < 2 || !values[0].isString() || !values[1].isNumber())
        throw RtmpError("command without a name and a transaction id");
    const std::string name = values[0].asString();
    const double transaction = values[1].asNumber();
    const std::vector<AmfValue> rest(values.begin() + 2, values.end());

    if (name == "_result" || name == "_error") {
        const bool ok = name == "_result";
        // A repeated connect answer fails this test and falls through to pending_, where ids start
        // at 2, so it is ignored.
        if (transaction == 1 && state_ == State::Connecting) {
            connectAnswer(ok, rest);
            return;
        }
        auto it = pending_.find(transaction);
        if (it == pending_.end()) return;
        // Taken out of the map before it runs: the handler may close the connection, which clears
        // pending_, and a second answer with the same id then finds nothing.
        ResultHandler handler = std::move(it->second);
        pending_.erase(it);
        notify([&] { handler(ok, rest); });
        return;
    }
    if (name == "onStatus") {
        // For the values "onStatus", 0, null, info, rest holds null and info, so the second is
        // used; a lone value is taken as the info itself.
        const AmfValue info = rest.size() >= 2 ? rest[1] : rest.empty() ? AmfValue() : rest[0];
        RtmpStatus status{textMember(info, "code"), textMember(info, "level"), textMember(info, "description"), info};
        StatusHandler handler = onStatus_;
        notify([&] {
            if (handler) handler(status);
        });
        return;
    }
    // A call from the server: arguments follow the command object.
    const std::vector<AmfValue> args(rest.empty() ? rest.end() : rest.begin() + 1, rest.end());
    AmfValue answer;
    bool answered = false;
    const app::Liveness::Watch session = session_.watch();
    if (onCall_) {
        CallHandler handler = onCall_;
        if (!notify([&] {
                answer = handler(name, args);
                answered = true;
            }))
            return;
        // The call came from a session that has ended, and its transaction id means nothing to a
        // newly opened one.
        if (session.expired()) return;
    }
    // Id 0 means the server wants no answer, whether or not a handler ran.
    if (transaction == 0) return;
    codec::Amf0Writer writer;
    writer.write(AmfValue(answered ? "_result" : "_error"));
    writer.write(AmfValue(transaction));
    writer.write(AmfValue::null());
    if (answered) {
        writer.write(answer);
    } else {
        codec::AmfObject error;
        error.set("level", AmfValue("error"));
        error.set("code", AmfValue("NetConnection.Call.Failed"));
        error.set("description", AmfValue("no handler for " + name));
        writer.write(AmfValue(std::move(error)));
    }
    send(RtmpMessageType::CommandAmf0, writer.take());
}

void RtmpConnection::connectAnswer(bool ok, const std::vector<AmfValue>& values)
{
    if (connectTimer_ != 0) loop_.cancelTimer(connectTimer_);
    connectTimer_ = 0;
    const AmfValue info = values.size() >= 2 ? values[1] : AmfValue();
    RtmpStatus status{textMember(info, "code"), textMember(info, "level"), textMember(info, "description"), info};
    if (!ok) {
        fail(status.code.empty() ? "NetConnection.Connect.Rejected" : status.code,
             status.description.empty() ? "the server refused the connection" : status.description, info);
        return;
    }
    // State and encoding are set before the handler runs, so call() already works from inside it.
    state_ = State::Connected;
    // The server decides: unless its info holds a numeric objectEncoding of 3, AMF0 is used even
    // when AMF3 was requested.
    encoding_ = ObjectEncoding::Amf0;
    if (info.isObject()) {
        const AmfValue* encoding = info.asObject().get("objectEncoding");
        if (encoding != nullptr && encoding->isNumber() && encoding->asNumber() == 3) encoding_ = ObjectEncoding::Amf3;
    }
    if (status.code.empty()) status.code = "NetConnection.Connect.Success";
    if (status.level.empty()) status.level = "status";
    StatusHandler handler = onStatus_;
    notify([&] {
        if (handler) handler(status);
    });
}

void RtmpConnection::handleSharedObject(const RtmpMessage& message, ObjectEncoding encoding)
{
    // The name is known only after decoding, so a message for an object not held here is decoded
    // in full and then ignored.
    const SharedObjectMessage decoded = SharedObjectMessage::decode(message.payload, encoding == ObjectEncoding::Amf3);
    auto it = sharedObjects_.find(decoded.name);
    if (it == sharedObjects_.end()) return;
    std::shared_ptr<SharedObject> object = it->second;  // alive through its own handlers
    notify([&] { object->receive(decoded); });
}

void RtmpConnection::call(const std::string& name, std::vector<AmfValue> args, ResultHandler onResult)
{
    if (!isConnected()) {
        if (onResult) {
            const app::Liveness::Watch alive = life_.watch();
            // Posted so that onResult does not run inside the caller's own call(). The watch is on
            // life_, so destroying the connection cancels it but closing or reopening does not.
            loop_.post([alive, onResult] {
                if (!alive.expired()) onResult(false, {});
            });
        }
        return;
    }
    // Calls with a handler get 2, 3, 4 and so on; 0 tells the server that no answer is expected.
    const double transaction = onResult ? nextTransaction_++ : 0;
    if (onResult) pending_.emplace(transaction, std::move(onResult));
    codec::Amf0Writer writer;
    writer.write(AmfValue(name));
    writer.write(AmfValue(transaction));
    writer.write(AmfValue::null());
    for (const auto& arg : args) writer.write(arg);
    send(RtmpMessageType::CommandAmf0, writer.take());
}

// Persistence counts only for the request that makes the object; later ones get the existing
// object whatever they pass. Objects made before connect() are detached by it, since start() runs
// teardown().
std::shared_ptr<SharedObject> RtmpConnection::sharedObject(const std::string& name, Persistence persistence)
{
    auto it = sharedObjects_.find(name);
    if (it != sharedObjects_.end()) return it->second;
    auto object = std::make_shared<SharedObject>(this, name, persistence);
    sharedObjects_.emplace(name, object);
    return object;
}

void RtmpConnection::sendSharedObject(const SharedObjectMessage& message)
{
    if (!isConnected()) return;
    const bool amf3 = encoding_ == ObjectEncoding::Amf3;
    send(amf3 ? RtmpMessageType::SharedObjectAmf3 : RtmpMessageType::SharedObjectAmf0, message.encode(amf3));
}

// Searches by address rather than name, so an object already replaced under its name cannot remove
// its successor.
void RtmpConnection::forget(const SharedObject* object)
{
    for (auto it = sharedObjects_.begin(); it != sharedObjects_.end(); ++it) {
        if (it->second.get() == object) {
            sharedObjects_.erase(it);
            return;
        }
    }
}

}  // namespace torvane::net
