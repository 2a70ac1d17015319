#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::js {

class Heap;
class ScriptObject;
class ObjectRef;

// A script value held from C++. Primitives are copied out of the heap; objects and functions
// stay alive in the heap for as long as some Value refers to them. A Value must not outlive its
// Heap: once the heap is gone an object Value reads as undefined.
class Value {
public:
    enum class Type { Undefined, Null, Boolean, Number, String, Object };

    Value();  // undefined
    Value(bool b);
    Value(double n);
    Value(int n);
    Value(std::uint32_t n);
    Value(std::int64_t n);  // numbers beyond 2^53 round, as in script
    Value(std::uint64_t n);
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    static Value null();

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNullish() const { return isUndefined() || isNull(); }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isObject() const { return type_ == Type::Object; }
    bool isFunction() const;
    bool isArray() const;

    // ECMAScript conversions (ToBoolean, ToNumber, ToString, ToInt32, ToUint32). For objects
    // ToNumber and ToString run valueOf / toString in a protected call.
    bool toBoolean() const;
    double toNumber() const;
    std::string toString() const;
    std::int32_t toInt32() const;
    std::uint32_t toUint32() const;

    // Object members. On a non-object these read undefined / do nothing / answer false. Writes
    // are strict: writing a read-only member throws ScriptError.
    Value get(std::string_view key) const;
    Value get(std::uint32_t index) const;
    void set(std::string_view key, const Value& value) const;
    void set(std::uint32_t index, const Value& value) const;
    bool has(std::string_view key) const;   // the `in` operator
    std::uint32_t length() const;           // arrays: `length`
    std::vector<std::string> keys() const;  // own enumerable keys

    // Protected calls: a script error comes out as ScriptError, never as a longjmp.
    Value call(std::span<const Value> args = {}) const;  // this = undefined
    Value callWith(const Value& self, std::span<const Value> args = {}) const;
    Value callMethod(std::string_view name, std::span<const Value> args = {}) const;
    // callWith for a caller that has no use for the result (a handler called every frame).
    void callDroppingResult(const Value& self, std::span<const Value> args = {}) const;

    // The C++ object behind a wrapper; nullptr for plain script objects and released objects.
    ScriptObject* native() const;

    // Identity for objects (same heap object); equality of value for primitives (SameValue).
    bool same(const Value& other) const;

    // Internal: the heap this object value lives in (nullptr for primitives).
    Heap* heap() const;
    const std::shared_ptr<ObjectRef>& ref() const { return ref_; }
    static Value fromRef(std::shared_ptr<ObjectRef> ref);

private:
    friend class Heap;
    // Calls this function as a method of `self`; its result is left on the heap's stack.
    Heap& pushCall(const Value& self, std::span<const Value> args) const;

    Type type_ = Type::Undefined;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::shared_ptr<ObjectRef> ref_;
};

}  // namespace torvane::js
