#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/codec/Bytes.hpp"

namespace torvane::codec {

class AmfValue;

// An AMF array: the dense part and the associative part in insertion order.
struct AmfArray {
    std::vector<AmfValue> dense;
    std::vector<std::pair<std::string, AmfValue>> associative;

    const AmfValue* get(std::string_view key) const;
    void set(std::string key, AmfValue value);  // replaces an existing key in place
};

// An AMF object. `members` holds the sealed members first, in the order of `sealedNames`,
// then the dynamic ones in stream order; `className` is empty for an anonymous object.
struct AmfObject {
    std::string className;
    std::vector<std::string> sealedNames;
    std::vector<std::pair<std::string, AmfValue>> members;
    bool dynamic = true;

    const AmfValue* get(std::string_view name) const;
    void set(std::string name, AmfValue value);  // replaces an existing member in place
};

// One AMF0 or AMF3 value. Arrays, objects and byte arrays are reference types, as in the
// script runtime that produced them: copies of an AmfValue share the node, a reference in a
// stream reads as the same node, and the writers send a node met twice as a reference.
// Accessors of the wrong type throw DecodeError, since a value of the wrong type in decoded
// input is a decoding failure to the caller.
class AmfValue {
public:
    enum class Type { Undefined, Null, Boolean, Integer, Double, String, Date, Array, Object, ByteArray, Xml, XmlDoc };

    AmfValue() = default;  // undefined
    AmfValue(bool b) : v_(b) {}
    AmfValue(std::int32_t i) : v_(i) {}
    AmfValue(double d) : v_(d) {}
    AmfValue(std::string s) : v_(std::move(s)) {}
    AmfValue(std::string_view s) : v_(std::string(s)) {}
    AmfValue(const char* s) : v_(std::string(s)) {}
    AmfValue(AmfArray a) : v_(std::make_shared<AmfArray>(std::move(a))) {}
    AmfValue(AmfObject o) : v_(std::make_shared<AmfObject>(std::move(o))) {}
    // Share an existing node; a null pointer stands for a new empty one.
    AmfValue(std::shared_ptr<AmfArray> a) : v_(a ? std::move(a) : std::make_shared<AmfArray>()) {}
    AmfValue(std::shared_ptr<AmfObject> o) : v_(o ? std::move(o) : std::make_shared<AmfObject>()) {}
    AmfValue(std::shared_ptr<Bytes> b) : v_(b ? std::move(b) : std::make_shared<Bytes>()) {}

    static AmfValue null() { return AmfValue(Null{}); }
    static AmfValue date(double msSinceEpoch) { return AmfValue(Date{msSinceEpoch}); }
    static AmfValue byteArray(Bytes bytes) { return AmfValue(std::make_shared<Bytes>(std::move(bytes))); }
    static AmfValue xml(std::string text) { return AmfValue(Xml{std::move(text)}); }
    static AmfValue xmlDoc(std::string text) { return AmfValue(XmlDoc{std::move(text)}); }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }
    bool isByteArray() const { return type() == Type::ByteArray; }

    bool asBool() const;
    std::int32_t asInt() const;
    double asDouble() const;
    double asNumber() const;  // an integer or a double
    double asDate() const;    // milliseconds since the epoch, UTC
    const std::string& asString() const;
    const std::string& asText() const;  // a string, XML or XML document
    const AmfArray& asArray() const;
    AmfArray& asArray();
    const AmfObject& asObject() const;
    AmfObject& asObject();
    const Bytes& asBytes() const;
    Bytes& asBytes();

    // The shared node behind an array, object or byte array (nullptr for other types); the
    // writers key their reference tables on it.
    const void* node() const;

    // Deep equality of content; the same shared node is equal to itself without a walk (two
    // distinct cyclic graphs built in memory would compare without end).
    friend bool operator==(const AmfValue& a, const AmfValue& b);

    static const char* typeName(Type type);

private:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    struct Date {
        double ms;
        bool operator==(const Date& o) const { return ms == o.ms || (ms != ms && o.ms != o.ms); }
    };
    struct Xml {
        std::string text;
        bool operator==(const Xml&) const = default;
    };
    struct XmlDoc {
        std::string text;
        bool operator==(const XmlDoc&) const = default;
    };
    explicit AmfValue(Null n) : v_(n) {}
    explicit AmfValue(Date d) : v_(d) {}
    explicit AmfValue(Xml x) : v_(std::move(x)) {}
    explicit AmfValue(XmlDoc x) : v_(std::move(x)) {}

    [[noreturn]] void wrongType(Type wanted) const;

    // Order matches Type.
    std::variant<std::monostate, Null, bool, std::int32_t, double, std::string, Date, std::shared_ptr<AmfArray>,
                 std::shared_ptr<AmfObject>, std::shared_ptr<Bytes>, Xml, XmlDoc>
        v_;
};

bool operator==(const AmfArray& a, const AmfArray& b);
bool operator==(const AmfObject& a, const AmfObject& b);

}  // namespace torvane::codec
