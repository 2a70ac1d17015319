/*
 * Translates shared-object messages between bytes and structs. decode() reads the header, then
 * cuts the body into events by their type and length and hands each slice to decodeEvent();
 * encode() writes the same layout back. Both rely on the shortText() pair for names and codes, and
 * on AMF0 values for slots and send arguments. One incoming change event can become several
 * structs, whereas encode() writes one event per struct.
 */
#include "platform/net/SharedObjectMessage.hpp"

#include <limits>

#include "platform/codec/Amf0Reader.hpp"
#include "platform/codec/Amf0Writer.hpp"
#include "platform/codec/ByteReader.hpp"
#include "platform/codec/ByteWriter.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/net/RtmpError.hpp"

namespace torvane::net {

namespace {

using codec::AmfValue;

// A 16-bit byte count followed by that many bytes, with no AMF type marker.
std::string shortText(codec::ByteReader& in) { return in.text(in.u16()); }

// Throws above 65535 bytes, since the cast would wrap: a text of 65536 bytes would be announced
// with length 0 and its bytes read as the fields that follow.
void shortText(codec::ByteWriter& out, const std::string& text)
{
    if (text.size() > std::numeric_limits<std::uint16_t>::max())
        throw std::invalid_argument("shared-object name or code longer than 65535 bytes");
    out.u16(static_cast<std::uint16_t>(text.size()));
    out.text(text);
}

void writeValue(codec::Amf0Writer& writer, const AmfValue& value, bool amf3)
{
    if (amf3)
        writer.writeAmf3(value);
    else
        writer.write(value);
}

// Expects data to hold exactly one event's body, since changes and sends read until its end.
// Appends the result to events, one entry per slot for changes and one entry for the other types.
void decodeEvent(SharedObjectEventType type, codec::ByteView data, std::vector<SharedObjectEvent>& events)
{
    codec::ByteReader in(data, "shared-object event");
    switch (type) {
    case SharedObjectEventType::Change:
    case SharedObjectEventType::RequestChange:
        // One event may carry several slots, each a name and a value.
        while (!in.atEnd()) {
            SharedObjectEvent event;
            event.type = type;
            event.name = shortText(in);
            // The value's size is known only after reading it, so a second reader starts at the
            // current place and its position tells how far to skip. For slot hp with an AMF0
            // number, the name takes 2 + 2 bytes and the value 9, so the next slot starts at
            // offset 13.
            codec::Amf0Reader values(in.rest());
            event.value = values.read();
            in.skip(values.position());
            events.push_back(std::move(event));
        }
        return;
    case SharedObjectEventType::Success:
    case SharedObjectEventType::Remove:
    case SharedObjectEventType::RequestRemove: {
        SharedObjectEvent event;
        event.type = type;
        event.name = shortText(in);
        events.push_back(std::move(event));
        return;
    }
    case SharedObjectEventType::SendMessage: {
        SharedObjectEvent event;
        event.type = type;
        // A send body is AMF values throughout: the handler name is the first one and must be a
        // string, and whatever follows becomes the arguments. That is why this reads data directly
        // and leaves the short-text reader unused.
        codec::Amf0Reader values(data);
        const AmfValue handler = values.read();
        if (!handler.isString()) throw codec::DecodeError("send message names no handler");
        event.handler = handler.asString();
        while (!values.atEnd()) event.args.push_back(values.read());
        events.push_back(std::move(event));
        return;
    }
    case SharedObjectEventType::Status: {
        SharedObjectEvent event;
        event.type = type;
        event.code = shortText(in);
        event.level = shortText(in);
        events.push_back(std::move(event));
        return;
    }
    // These types carry no fields, so any bytes in the body are ignored.
    case SharedObjectEventType::Use:
    case SharedObjectEventType::Release:
    case SharedObjectEventType::Clear:
    case SharedObjectEventType::UseSuccess: {
        SharedObjectEvent event;
        event.type = type;
        events.push_back(std::move(event));
        return;
    }
    }
}

}  // namespace

SharedObjectMessage SharedObjectMessage::decode(codec::ByteView payload, bool amf3)
{
    try {
        codec::ByteReader in(payload, "shared-object message");
        // The format byte is consumed only in the AMF3 form; in the AMF0 form the first byte
        // already belongs to the name's length.
        if (amf3 && in.u8() != 0) throw RtmpError("AMF3 shared-object message with an unknown format byte");
        SharedObjectMessage message;
        message.name = shortText(in);
        message.version = in.u32();
        message.persistent = in.u32() != 0;
        in.u32();  // reserved
        while (!in.atEnd()) {
            const std::uint8_t type = in.u8();
            const std::uint32_t length = in.u32();
            in.require(length, "shared-object event");
            const codec::ByteView data = in.take(length);
            // The event's bytes are already taken here, so skipping an unknown type leaves the
            // reader at the next event's header.
            if (type < 1 || type > static_cast<std::uint8_t>(SharedObjectEventType::UseSuccess))
                continue;  // an event kind this client does not know carries nothing it needs
            decodeEvent(static_cast<SharedObjectEventType>(type), data, message.events);
        }
        return message;
    } catch (const codec::DecodeError& e) {
        // Decoding errors from the readers leave as RtmpError, the type the caller is told to
        // expect.
        throw RtmpError(std::string("malformed shared-object message: ") + e.what());
    }
}

codec::Bytes SharedObjectMessage::encode(bool amf3) const
{
    codec::ByteWriter out;
    if (amf3) out.u8(0);
    shortText(out, name);
    out.u32(version);
    // Persistence is written as 2, while decode() accepts any nonzero value.
    out.u32(persistent ? 2 : 0);
    out.u32(0);
    for (const auto& event : events) {
        // The length stands before the body, so each body is built in its own writer first.
        // Removing slot hp gives type 9, length 4, then the two length bytes and the two letters.
        codec::ByteWriter data;
        switch (event.type) {
        case SharedObjectEventType::Change:
        case SharedObjectEventType::RequestChange: {
            shortText(data, event.name);
            codec::Amf0Writer value;
            writeValue(value, event.value, amf3);
            data.bytes(value.data());
            break;
        }
        case SharedObjectEventType::Success:
        case SharedObjectEventType::Remove:
        case SharedObjectEventType::RequestRemove: shortText(data, event.name); break;
        case SharedObjectEventType::SendMessage: {
            codec::Amf0Writer values;
            // The handler name stays plain AMF0 in both forms; just the arguments go through the
            // AMF3 switch.
            values.write(AmfValue(event.handler));
            for (const auto& arg : event.args) writeValue(values, arg, amf3);
            data.bytes(values.data());
            break;
        }
        case SharedObjectEventType::Status:
            shortText(data, event.code);
            shortText(data, event.level);
            break;
        // Types without fields go out with length 0.
        default: break;
        }
        out.u8(static_cast<std::uint8_t>(event.type));
        out.u32(static_cast<std::uint32_t>(data.data().size()));
        out.bytes(data.data());
    }
    return out.take();
}

}  // namespace torvane::net
