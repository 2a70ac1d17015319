/*
 * Carries object state between players as records of named properties. On the way out,
 * `getObjForMultiPlayer` checks flags and authority, `Get3DObjProps` reads the members, and
 * `GetDeltaProps` compares them with the record kept on the object. On the way in,
 * `setObjForMultiPlayer` settles who has authority, then `SetProps` filters the keys and
 * `writeChecked` tests each value's type. Both directions share `isDirty`, `deltaProps` and
 * `effectedByPlayerGuid` on the object, so what one leaves there decides what the other does next.
 */
#include "online/MultiplayerUtils.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "online/NetValues.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

using codec::AmfObject;
using codec::AmfValue;

namespace {

// Extra keys a forced apply writes on a copy made for another player.
constexpr std::string_view kCopyKeys[] = {"playerName", "autoKeys"};
// Never written from a record: the object's identity stays its own.
constexpr std::string_view kIdentityKeys[] = {"guid", "originalGuid", "playerGuid"};

bool contains(const std::vector<std::string>& list, std::string_view key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

template <std::size_t N>
bool contains(const std::string_view (&list)[N], std::string_view key)
{
    return std::find(std::begin(list), std::end(list), key) != std::end(list);
}

// Reads through the class table's getter. `found` tells a member that is missing or has no getter
// from one whose value happens to be undefined.
AmfValue read(NetworkObject& object, const std::string& key, bool& found)
{
    js::ScriptObject& members = object.netMembers();
    const js::ClassMember* m = members.classTable().find(key);
    found = m && m->getter;
    if (!found) {
        return {};
    }
    AmfValue v = NetValues::fromScript(m->getter(members));
    // An authority of nobody is null on the wire.
    if (key == "effectedByPlayerGuid" && v.isString() && v.asString().empty()) {
        return AmfValue::null();
    }
    return v;
}

}  // namespace

const std::vector<std::string>& MultiplayerUtils::constProps()
{
    static const std::vector<std::string> keys = {
        "guid",     "originalGuid", "playerGuid", "multiPlayerInstance", "multiPlayerSend", "multiPlayerReceive",
        "isDeleted"};
    return keys;
}

const std::vector<std::string>& MultiplayerUtils::base3DProps()
{
    static const std::vector<std::string> keys = {"guid",
                                                  "originalGuid",
                                                  "playerGuid",
                                                  "effectedByPlayerGuid",
                                                  "multiPlayerInstance",
                                                  "multiPlayerSend",
                                                  "multiPlayerReceive",
                                                  "isDeleted",
                                                  "x",
                                                  "y",
                                                  "z",
                                                  "eulersX",
                                                  "eulersY",
                                                  "eulersZ",
                                                  "angularVelocityX",
                                                  "angularVelocityY",
                                                  "angularVelocityZ",
                                                  "linearVelocityX",
                                                  "linearVelocityY",
                                                  "linearVelocityZ"};
    return keys;
}

MultiplayerUtils::MultiplayerUtils(Text ownPlayerGuid, Text ownPlayerName)
    : ownPlayerGuid_(std::move(ownPlayerGuid)), ownPlayerName_(std::move(ownPlayerName))
{}

bool MultiplayerUtils::isConstProp(std::string_view key) { return contains(constProps(), key); }

std::string MultiplayerUtils::textOf(NetworkObject& object, std::string_view key)
{
    const js::Value v = object.netMembers().getProperty(key);
    return v.isString() ? v.toString() : std::string();
}

// Uses script truthiness, so a flag need not be a real boolean to count as set.
bool MultiplayerUtils::flagOf(NetworkObject& object, std::string_view key)
{
    return object.netMembers().getProperty(key).toBoolean();
}

AmfObject MultiplayerUtils::Get3DObjProps(NetworkObject& object, const std::vector<std::string>& keys) const
{
    AmfObject record;
    for (const std::string& key : keys) {
        bool found = false;
        AmfValue v = read(object, key, found);
        if (!found) {
            spdlog::debug("prop not found: {}", key);
            continue;
        }
        record.set(key, std::move(v));
    }
    // Written after the loop so that it replaces whatever the object held: a record names the
    // player who sends it, not the one who made the object.
    record.set("playerGuid", AmfValue(ownGuid()));
    return record;
}

// Compares two records key by key. From {guid: g, x: 1} to {guid: g, x: 2} the delta is {guid: g,
// x: 2}: the guid did not change but goes along so that the receiver can tell which object is
// meant. With x still 1 there is no delta at all. Without an old record the whole new one is the
// delta.
std::optional<AmfObject> MultiplayerUtils::GetDeltaProps(const AmfObject& now, const std::optional<AmfObject>& old)
{
    if (!old) {
        return now;
    }
    AmfObject delta;
    bool changed = false;
    for (const auto& [key, value] : now.members) {
        // Null and undefined values neither enter the delta nor count as a change.
        if (value.isNull() || value.isUndefined()) {
            continue;
        }
        const AmfValue* before = old->get(key);
        const bool differs = !before || !(*before == value);
        const bool constant = isConstProp(key);
        if (constant || differs) {
            delta.set(key, value);
        }
        // A removal is news even for an object at rest: its last record must go out.
        if (differs && (!constant || (key == "isDeleted" && NetValues::flag(now, "isDeleted")))) {
            changed = true;
        }
    }
    if (!changed) {
        return std::nullopt;
    }
    return delta;
}

// Decides whether this player may speak for the object. Objects without an authority member and
// player instances always pass; others pass while nobody has authority or this player has it.
bool MultiplayerUtils::shouldGetObjForMultiplayer(NetworkObject& object) const
{
    if (!object.netMembers().hasMember("effectedByPlayerGuid") || flagOf(object, "multiPlayerInstance")) {
        return true;
    }
    const std::string authority = textOf(object, "effectedByPlayerGuid");
    return authority.empty() || authority == ownGuid();
}

// Makes the object's record, or none when it has nothing to send. A full record skips the send,
// dirty and authority checks and leaves `deltaProps` and `lastMultiplayerObject` alone, so asking
// for one does not disturb the next comparison.
std::optional<AmfObject> MultiplayerUtils::getObjForMultiPlayer(NetworkObject& object, bool full) const
{
    js::ScriptObject& members = object.netMembers();
    if (!full &&
        (!flagOf(object, "multiPlayerSend") || !flagOf(object, "isDirty") || !shouldGetObjForMultiplayer(object))) {
        spdlog::debug("Skip getObjForMultiPlayer {}", textOf(object, "name"));
        return std::nullopt;
    }
    // Done before the record is read, so that it already carries this player's name and guid.
    if (flagOf(object, "multiPlayerInstance")) {
        members.setProperty("playerName", js::Value(ownName()));
        members.setProperty("playerGuid", js::Value(ownGuid()));
    }
    AmfObject record = Get3DObjProps(object, object.multiPlayerProps);
    if (full) {
        return record;
    }
    // The comparison needs the previous record, so it must come before the line that replaces it.
    object.deltaProps = GetDeltaProps(record, object.lastMultiplayerObject);
    object.lastMultiplayerObject = record;
    // No delta means the object has come to rest: later calls skip it until something sets
    // `isDirty` again. The record is still returned this time, and the empty `deltaProps` tells
    // the caller that nothing changed.
    if (!object.deltaProps) {
        members.setProperty("isDirty", js::Value(false));
    }
    return record;
}

// Applies a record from another player. A forced apply skips the receive flag and the authority
// check, but its values still pass the type checks.
void MultiplayerUtils::setObjForMultiPlayer(NetworkObject& object, const AmfObject& state, bool force) const
{
    js::ScriptObject& members = object.netMembers();
    const bool hasAuthority = members.hasMember("effectedByPlayerGuid");
    const std::string authority = hasAuthority ? textOf(object, "effectedByPlayerGuid") : std::string();
    const std::string incoming = NetValues::text(state, "effectedByPlayerGuid");
    // The record names another authority than the one held here, so the local claim is given up
    // and the pending delta dropped. This comes before the receive check, so even an object that
    // takes no state gives up its claim.
    if (hasAuthority && !incoming.empty() && incoming != authority) {
        if (!object.resetCollision()) {
            members.setProperty("effectedByPlayerGuid", js::Value(""));
        }
        members.setProperty("isDirty", js::Value(false));
        object.deltaProps.reset();
    }
    if (!force) {
        if (!flagOf(object, "multiPlayerReceive")) {
            return;
        }
        // Read again because the step above may have changed it. If A had authority and a record
        // from B names B, a cleared authority lets B's record through; if A still has it, the
        // record is refused.
        const std::string now = hasAuthority ? textOf(object, "effectedByPlayerGuid") : std::string();
        if (!now.empty() && now != NetValues::text(state, "playerGuid")) {
            return;
        }
    } else {
        spdlog::debug("force update object {}", NetValues::text(state, "guid"));
    }
    // With the flag down, `getObjForMultiPlayer` does not send the received state straight back.
    members.setProperty("isDirty", js::Value(false));
    if (const AmfValue* time = state.get("time"); time && time->isNumber() && std::isfinite(time->asNumber())) {
        object.lastUpdateTime = time->asNumber();
    }
    SetProps(object, state, force);
}

void MultiplayerUtils::SetProps(NetworkObject& object, const AmfObject& state, bool force) const
{
    for (const auto& [key, value] : state.members) {
        // Identity keys are refused even when forced; the other constant keys, such as
        // `multiPlayerSend`, may be written only by a forced apply.
        if (contains(kIdentityKeys, key) || (isConstProp(key) && !force)) {
            continue;
        }
        // A key must be among the object's own network properties; the copy keys are the one
        // exception, and only when forced.
        if (!contains(object.multiPlayerProps, key) && !(force && contains(kCopyKeys, key))) {
            continue;
        }
        try {
            if (!writeChecked(object, key, value)) {
                spdlog::debug("refused network value for {}", key);
            }
        } catch (const std::exception& error) {
            // One bad key costs only itself.
            spdlog::debug("network value for {} failed: {}", key, error.what());
        }
    }
}

// The value the member holds now decides what it accepts, so a record cannot turn a number into
// text. Members that are read-only or hold any other kind of value refuse everything.
bool MultiplayerUtils::writeChecked(NetworkObject& object, const std::string& key, const AmfValue& value)
{
    js::ScriptObject& members = object.netMembers();
    const js::ClassMember* m = members.classTable().find(key);
    if (!m || !m->getter || !m->setter) {
        return false;
    }
    const js::Value current = m->getter(members);
    js::Value next;
    if (current.isNumber()) {
        // NaN and infinities are refused, as one of them would spread through later arithmetic.
        if (!value.isNumber() || !std::isfinite(value.asNumber())) return false;
        next = js::Value(value.asNumber());
    } else if (current.isBoolean()) {
        if (value.type() != AmfValue::Type::Boolean) return false;
        next = js::Value(value.asBool());
    } else if (current.isString() || current.isNull()) {
        // Null is written as text, the counterpart of `read`, which sends an authority of nobody
        // as null. Text of exactly `maxTextLength` bytes still passes.
        if (value.isNull()) {
            next = js::Value("");
        } else if (value.isString() && value.asString().size() <= maxTextLength) {
            next = js::Value(value.asString());
        } else {
            return false;
        }
    } else {
        return false;
    }
    m->setter(members, next);
    return true;
}

}  // namespace torvane
