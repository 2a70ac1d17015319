/*
 * Carries script values in C++: primitives sit in the Value's own fields, objects behind a shared
 * ObjectRef. Work on an object takes one path: heap() finds the live heap or the method gives its
 * fallback, the operands are pushed, a body that may run script goes through Heap::protect, and
 * the result is popped. A failed body surfaces as the exception popError returns. Each method must
 * leave the heap's stack as high as it found it, except pushCall, whose callers take the result
 * off.
 */
#include "platform/js/Value.hpp"

#include <cmath>

#include "platform/js/Conversions.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ObjectRef.hpp"

namespace torvane::js {

Value::Value() = default;
Value::Value(bool b) : type_(Type::Boolean), bool_(b) {}
Value::Value(double n) : type_(Type::Number), number_(n) {}
Value::Value(int n) : type_(Type::Number), number_(n) {}
Value::Value(std::uint32_t n) : type_(Type::Number), number_(n) {}
// Doubles hold whole numbers exactly up to 2^53: 9007199254740993 is stored as 9007199254740992.
Value::Value(std::int64_t n) : type_(Type::Number), number_(static_cast<double>(n)) {}
Value::Value(std::uint64_t n) : type_(Type::Number), number_(static_cast<double>(n)) {}
// Without this overload a string literal would pick the bool constructor, as pointer to bool is a
// built-in conversion. A null pointer gives an empty string.
Value::Value(const char* s) : type_(Type::String), string_(s ? s : "") {}
Value::Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
Value::Value(std::string_view s) : type_(Type::String), string_(s) {}

Value Value::null()
{
    Value v;
    v.type_ = Type::Null;
    return v;
}

// Sets type and reference together, so a Value made here is an Object only with a reference in it;
// same() relies on that when it reads ref_. A null reference, or one whose heap has gone, gives
// undefined.
Value Value::fromRef(std::shared_ptr<ObjectRef> ref)
{
    Value v;
    if (ref && ref->heap()) {
        v.type_ = Type::Object;
        v.ref_ = std::move(ref);
    }
    return v;
}

Heap* Value::heap() const { return ref_ ? ref_->heap() : nullptr; }

bool Value::isFunction() const
{
    Heap* h = heap();
    if (!h) return false;
    h->push(*this);
    // A type check runs no script, so it needs no protected call.
    const bool is = duk_is_function(h->context(), -1);
    duk_pop(h->context());
    return is;
}

bool Value::isArray() const
{
    Heap* h = heap();
    if (!h) return false;
    h->push(*this);
    const bool is = duk_is_array(h->context(), -1);
    duk_pop(h->context());
    return is;
}

bool Value::toBoolean() const
{
    switch (type_) {
    case Type::Boolean: return bool_;
    // The js:: prefix is needed: inside the class the bare name finds the member, which hides the
    // free function.
    case Type::Number: return js::toBoolean(number_);
    // Only the empty string is false; "0" and "false" are true.
    case Type::String: return !string_.empty();
    case Type::Object: return heap() != nullptr;
    default: return false;
    }
}

double Value::toNumber() const
{
    switch (type_) {
    case Type::Undefined: return std::nan("");
    case Type::Null: return 0;
    case Type::Boolean: return bool_ ? 1 : 0;
    case Type::Number: return number_;
    case Type::String: return js::toNumber(string_);
    case Type::Object: break;
    }
    Heap* h = heap();
    if (!h) return std::nan("");
    h->push(*this);
    // valueOf may throw, so the conversion runs inside protect. It converts in place, and with one
    // operand pushed base is also the top, so returning 1 hands back the number.
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_to_number(c, base);
        return 1;
    };
    if (!h->protect(1, body)) throw h->popError();
    const double n = duk_get_number(h->context(), -1);
    duk_pop(h->context());
    return n;
}

std::string Value::toString() const
{
    switch (type_) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return bool_ ? "true" : "false";
    case Type::Number: return numberToString(number_);
    case Type::String: return string_;
    case Type::Object: break;
    }
    Heap* h = heap();
    if (!h) return "undefined";
    h->push(*this);
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_to_string(c, base);
        return 1;
    };
    if (!h->protect(1, body)) throw h->popError();
    duk_size_t size = 0;
    // Read with its length, since a script string may contain a zero character that would cut a
    // plain C string short.
    const char* s = duk_get_lstring(h->context(), -1, &size);
    std::string out(s ? s : "", s ? size : 0);
    duk_pop(h->context());
    return out;
}

// Both go through toNumber, so on an object they may run script and throw ScriptError.
std::int32_t Value::toInt32() const { return js::toInt32(toNumber()); }
std::uint32_t Value::toUint32() const { return js::toUint32(toNumber()); }

Value Value::get(std::string_view key) const
{
    Heap* h = heap();
    if (!h) return {};
    h->push(*this);
    h->pushString(key);
    // The object is at base and the key above it; duk_get_prop replaces the key with the member's
    // value. A getter may run here and throw.
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_get_prop(c, base);
        return 1;
    };
    if (!h->protect(2, body)) throw h->popError();
    return h->pop();
}

Value Value::get(std::uint32_t index) const
{
    Heap* h = heap();
    if (!h) return {};
    h->push(*this);
    // The index travels in the capture, not on the stack, so protect is told of one operand only.
    auto body = [index](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_get_prop_index(c, base, index);
        return 1;
    };
    if (!h->protect(1, body)) throw h->popError();
    return h->pop();
}

void Value::set(std::string_view key, const Value& value) const
{
    Heap* h = heap();
    if (!h) return;
    h->push(*this);
    h->pushString(key);
    // Must be pushed last: duk_put_prop takes the value from the top and the key from just below
    // it.
    h->push(value);
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_put_prop(c, base);
        return 0;
    };
    if (!h->protect(3, body)) throw h->popError();
    // The body returns nothing, but a slot is still left for its result, and it has to come off.
    duk_pop(h->context());
}

void Value::set(std::uint32_t index, const Value& value) const
{
    Heap* h = heap();
    if (!h) return;
    h->push(*this);
    h->push(value);
    auto body = [index](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_put_prop_index(c, base, index);
        return 0;
    };
    if (!h->protect(2, body)) throw h->popError();
    duk_pop(h->context());
}

bool Value::has(std::string_view key) const
{
    Heap* h = heap();
    if (!h) return false;
    h->push(*this);
    h->pushString(key);
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_push_boolean(c, duk_has_prop(c, base));
        return 1;
    };
    if (!h->protect(2, body)) throw h->popError();
    const bool found = duk_get_boolean(h->context(), -1);
    duk_pop(h->context());
    return found;
}

std::uint32_t Value::length() const
{
    Heap* h = heap();
    if (!h) return 0;
    h->push(*this);
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_get_prop_string(c, base, "length");
        // An object without a length gives 0, because undefined converts to 0; a length of -1
        // would give 4294967295. The conversion may call valueOf, so it stays inside the protected
        // body.
        duk_push_uint(c, duk_to_uint32(c, -1));
        return 1;
    };
    if (!h->protect(1, body)) throw h->popError();
    const std::uint32_t n = duk_get_uint(h->context(), -1);
    duk_pop(h->context());
    return n;
}

std::vector<std::string> Value::keys() const
{
    Heap* h = heap();
    if (!h) return {};
    h->push(*this);
    // Collect into a script array first: enumeration may throw, copying out of a plain array
    // does not.
    auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_push_array(c);
        // The stack is now object at base, array at base + 1, enumerator at base + 2. Each
        // duk_next puts a key on top and duk_put_prop_index takes it off, so the enumerator is
        // back at -1 for the next round.
        duk_enum(c, base, DUK_ENUM_OWN_PROPERTIES_ONLY);
        duk_uarridx_t i = 0;
        while (duk_next(c, -1, 0)) {
            duk_to_string(c, -1);
            duk_put_prop_index(c, base + 1, i++);
        }
        // Takes the enumerator off so that the array is the value returned.
        duk_pop(c);
        return 1;
    };
    if (!h->protect(1, body)) throw h->popError();
    duk_context* c = h->context();
    std::vector<std::string> out;
    // The body filled indices 0 to n - 1 without gaps, so each read below finds a string.
    const auto n = static_cast<duk_uarridx_t>(duk_get_length(c, -1));
    out.reserve(n);
    for (duk_uarridx_t i = 0; i < n; ++i) {
        duk_get_prop_index(c, -1, i);
        duk_size_t size = 0;
        const char* s = duk_get_lstring(c, -1, &size);
        out.emplace_back(s ? s : "", s ? size : 0);
        duk_pop(c);
    }
    duk_pop(c);
    return out;
}

Value Value::call(std::span<const Value> args) const { return callWith(Value(), args); }

// The shared part of every call. A Value without a live heap (a primitive, or an object whose heap
// has gone) throws TypeError. Otherwise one result is left on the stack, and the caller must take
// it off exactly once.
Heap& Value::pushCall(const Value& self, std::span<const Value> args) const
{
    Heap* h = heap();
    if (!h) throw ScriptError("TypeError", "not a function");
    // Comes before the pushes: Duktape does not grow its value stack on a push, so the room has to
    // exist first.
    h->reserveCall(args.size());
    // Function, then this, then arguments: the order a Duktape method call expects.
    h->push(*this);
    h->push(self);
    h->callPushed(args);
    return *h;
}

Value Value::callWith(const Value& self, std::span<const Value> args) const { return pushCall(self, args).pop(); }

void Value::callDroppingResult(const Value& self, std::span<const Value> args) const
{
    // Popped without making a Value, which spares an object result a reference that would be
    // dropped at once.
    duk_pop(pushCall(self, args).context());
}

Value Value::callMethod(std::string_view name, std::span<const Value> args) const
{
    // A missing method reads as undefined, which has no heap, so callWith throws the "not a
    // function" TypeError.
    return get(name).callWith(*this, args);
}

// The pointer is borrowed: holding this Value keeps the wrapper alive, not the C++ object behind
// it.
ScriptObject* Value::native() const
{
    Heap* h = heap();
    if (!h) return nullptr;
    h->push(*this);
    ScriptObject* object = h->nativeAt(-1);
    duk_pop(h->context());
    return object;
}

bool Value::same(const Value& other) const
{
    if (type_ != other.type_) return false;
    switch (type_) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Boolean: return bool_ == other.bool_;
    case Type::Number:
        // NaN differs from itself under ==, so it is matched by hand; the sign test below tells 0
        // from -0, which == calls equal.
        if (std::isnan(number_)) return std::isnan(other.number_);
        return number_ == other.number_ && std::signbit(number_) == std::signbit(other.number_);
    case Type::String: return string_ == other.string_;
    case Type::Object: return heap() == other.heap() && ref_->object() == other.ref_->object();
    }
    return false;
}

}  // namespace torvane::js
