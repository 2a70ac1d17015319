/*
 * Converts script values to AMF values and back, and reads typed members out of received records.
 * Both conversions recurse through lists and records, passing depth + 1 down to each element.
 * Scalars are handled before the depth check going out, so only containers are cut at the limit.
 * The readers return an empty text or false for a missing or mistyped member, so callers need no
 * checks of their own.
 */
#include "online/NetValues.hpp"

#include <cmath>

#include "platform/js/Heap.hpp"

namespace torvane {

using codec::AmfValue;

AmfValue NetValues::fromScript(const js::Value& value, int depth)
{
    switch (value.type()) {
    case js::Value::Type::Undefined: return {};
    case js::Value::Type::Null: return AmfValue::null();
    case js::Value::Type::Boolean: return AmfValue(value.toBoolean());
    case js::Value::Type::Number: return AmfValue(value.toNumber());
    case js::Value::Type::String: return AmfValue(value.toString());
    case js::Value::Type::Object: break;
    }
    // With maxDepth 8, containers at depths 0 to 7 are kept and one at depth 8 becomes undefined.
    // This also ends a record that contains itself.
    if (depth >= maxDepth || value.isFunction() || value.native()) {
        return {};
    }
    if (value.isArray()) {
        codec::AmfArray list;
        for (std::uint32_t i = 0, n = value.length(); i < n; ++i) {
            // Undefined elements are still pushed, so later items keep their index.
            list.dense.push_back(fromScript(value.get(i), depth + 1));
        }
        return AmfValue(std::move(list));
    }
    codec::AmfObject record;
    for (const std::string& key : value.keys()) {
        AmfValue member = fromScript(value.get(key), depth + 1);
        // Unlike in a list, an undefined member is left out, key included.
        if (!member.isUndefined()) {
            record.set(key, std::move(member));
        }
    }
    return AmfValue(std::move(record));
}

js::Value NetValues::toScript(js::Heap& heap, const AmfValue& value, int depth)
{
    switch (value.type()) {
    case AmfValue::Type::Null: return js::Value::null();
    case AmfValue::Type::Boolean: return js::Value(value.asBool());
    case AmfValue::Type::Integer:
    case AmfValue::Type::Double: return js::Value(value.asNumber());
    case AmfValue::Type::String: return js::Value(value.asString());
    case AmfValue::Type::Array: {
        // Too deep gives null here, where fromScript gives undefined.
        if (depth >= maxDepth) return js::Value::null();
        js::Value list = heap.makeArray();
        std::uint32_t i = 0;
        for (const AmfValue& item : value.asArray().dense) {
            list.set(i++, toScript(heap, item, depth + 1));
        }
        for (const auto& [key, item] : value.asArray().associative) {
            list.set(key, toScript(heap, item, depth + 1));
        }
        return list;
    }
    case AmfValue::Type::Object: {
        if (depth >= maxDepth) return js::Value::null();
        js::Value record = heap.makeObject();
        for (const auto& [key, item] : value.asObject().members) {
            record.set(key, toScript(heap, item, depth + 1));
        }
        return record;
    }
    default: return {};
    }
}

const AmfValue* NetValues::member(const codec::AmfObject& record, std::string_view key) { return record.get(key); }

std::string NetValues::text(const codec::AmfObject& record, std::string_view key)
{
    const AmfValue* v = record.get(key);
    return v && v->isString() ? v->asString() : std::string();
}

bool NetValues::flag(const codec::AmfObject& record, std::string_view key)
{
    const AmfValue* v = record.get(key);
    // No coercion: a number 1 or a text reads as false.
    return v && v->type() == AmfValue::Type::Boolean && v->asBool();
}

}  // namespace torvane
