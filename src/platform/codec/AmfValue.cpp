/*
 * Gives checked access to a tagged value: an accessor looks into the variant for the alternatives
 * it accepts and otherwise throws through wrongType. Arrays, objects and byte arrays sit behind
 * shared pointers, so copies of a value see the same node, and node exposes its address as the
 * identity the writers use to spot repeats. Comparison goes by content instead and recurses into
 * the nodes.
 */
#include "platform/codec/AmfValue.hpp"

#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {
namespace {

// Linear search that returns the first match, or null; the pointer is good until the list is next
// changed.
template <typename Pairs>
const AmfValue* findIn(const Pairs& pairs, std::string_view key)
{
    for (const auto& [k, v] : pairs)
        if (k == key) return &v;
    return nullptr;
}

// Replaces in place so that an existing key keeps its position, which is also its place in the
// encoded output; a new key goes to the end.
template <typename Pairs>
void setIn(Pairs& pairs, std::string key, AmfValue value)
{
    for (auto& [k, v] : pairs)
        if (k == key) {
            v = std::move(value);
            return;
        }
    pairs.emplace_back(std::move(key), std::move(value));
}

}  // namespace

const AmfValue* AmfArray::get(std::string_view key) const { return findIn(associative, key); }
void AmfArray::set(std::string key, AmfValue value) { setIn(associative, std::move(key), std::move(value)); }

const AmfValue* AmfObject::get(std::string_view name) const { return findIn(members, name); }
void AmfObject::set(std::string name, AmfValue value) { setIn(members, std::move(name), std::move(value)); }

// Order counts for the named part too: the same pairs in another order make unequal arrays.
bool operator==(const AmfArray& a, const AmfArray& b) { return a.dense == b.dense && a.associative == b.associative; }

bool operator==(const AmfObject& a, const AmfObject& b)
{
    return a.className == b.className && a.sealedNames == b.sealedNames && a.dynamic == b.dynamic &&
           a.members == b.members;
}

const char* AmfValue::typeName(Type type)
{
    switch (type) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "boolean";
    case Type::Integer: return "integer";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::Date: return "date";
    case Type::Array: return "array";
    case Type::Object: return "object";
    case Type::ByteArray: return "byte array";
    case Type::Xml: return "XML";
    case Type::XmlDoc: return "XML document";
    }
    return "unknown";
}

// Must not return, because the accessors have no return statement after calling it. Throwing
// DecodeError lets a caller handle an unexpected type like malformed input.
void AmfValue::wrongType(Type wanted) const
{
    throw DecodeError(std::string("AMF value is ") + typeName(type()) + ", not " + typeName(wanted));
}

bool AmfValue::asBool() const
{
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    wrongType(Type::Boolean);
}

// No conversion from double, even for a whole number. The integer 300000000 written as AMF3 is
// read back as a double and would throw here, while asNumber takes both.
std::int32_t AmfValue::asInt() const
{
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    wrongType(Type::Integer);
}

double AmfValue::asDouble() const
{
    if (auto* d = std::get_if<double>(&v_)) return *d;
    wrongType(Type::Double);
}

double AmfValue::asNumber() const
{
    // Widening is exact, since a double holds every 32-bit integer.
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    if (auto* d = std::get_if<double>(&v_)) return *d;
    wrongType(Type::Double);
}

double AmfValue::asDate() const
{
    if (auto* d = std::get_if<Date>(&v_)) return d->ms;
    wrongType(Type::Date);
}

const std::string& AmfValue::asString() const
{
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    wrongType(Type::String);
}

const std::string& AmfValue::asText() const
{
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* x = std::get_if<Xml>(&v_)) return x->text;
    if (auto* x = std::get_if<XmlDoc>(&v_)) return x->text;
    wrongType(Type::String);
}

// The cast only reuses the lookup below, which changes nothing itself.
const AmfArray& AmfValue::asArray() const { return const_cast<AmfValue*>(this)->asArray(); }
// Changes made through the result show in all values that share the node.
AmfArray& AmfValue::asArray()
{
    if (auto* a = std::get_if<std::shared_ptr<AmfArray>>(&v_)) return **a;
    wrongType(Type::Array);
}

const AmfObject& AmfValue::asObject() const { return const_cast<AmfValue*>(this)->asObject(); }
AmfObject& AmfValue::asObject()
{
    if (auto* o = std::get_if<std::shared_ptr<AmfObject>>(&v_)) return **o;
    wrongType(Type::Object);
}

const Bytes& AmfValue::asBytes() const { return const_cast<AmfValue*>(this)->asBytes(); }
Bytes& AmfValue::asBytes()
{
    if (auto* b = std::get_if<std::shared_ptr<Bytes>>(&v_)) return **b;
    wrongType(Type::ByteArray);
}

// Null for types held by value, which have no identity of their own; that is why the AMF3 writer
// finds repeated strings by content.
const void* AmfValue::node() const
{
    return std::visit(
        [](const auto& alt) -> const void* {
            using T = std::decay_t<decltype(alt)>;
            if constexpr (std::is_same_v<T, std::shared_ptr<AmfArray>> ||
                          std::is_same_v<T, std::shared_ptr<AmfObject>> || std::is_same_v<T, std::shared_ptr<Bytes>>)
                return alt.get();
            else
                return nullptr;
        },
        v_);
}

bool operator==(const AmfValue& a, const AmfValue& b)
{
    // Integer 1 and double 1.0 are different alternatives and so unequal. Past this line both
    // sides hold the same alternative, so the std::get below cannot throw.
    if (a.v_.index() != b.v_.index()) return false;
    // For shared nodes an equal pointer settles the matter at once; otherwise the contents are
    // compared.
    return std::visit(
        [&b](const auto& left) -> bool {
            using T = std::decay_t<decltype(left)>;
            const T& right = std::get<T>(b.v_);
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, double>)
                // NaN equals NaN here: the codec must carry it through unchanged.
                return left == right || (left != left && right != right);
            else if constexpr (std::is_same_v<T, std::shared_ptr<AmfArray>> ||
                               std::is_same_v<T, std::shared_ptr<AmfObject>> ||
                               std::is_same_v<T, std::shared_ptr<Bytes>>)
                return left == right || *left == *right;
            else
                return left == right;
        },
        a.v_);
}

}  // namespace torvane::codec
