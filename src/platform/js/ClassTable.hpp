#pragma once

// Every bound class declares one table:
//
//   const js::ClassTable& MyMesh::classTable() const { return table(); }
//   const js::ClassTable& MyMesh::table() {
//       static const js::ClassTable t = js::ClassBuilder<MyMesh>("MyMesh", &MyObject::table())
//           .property("x", &MyMesh::x, &MyMesh::setX)        // getter and setter
//           .readOnly("guid", &MyMesh::guid)                  // getter only
//           .writeOnly("texture", &MyMesh::setTexture)        // setter only
//           .field("mass", &MyMesh::mass)                     // a plain public field
//           .method("AddEventListener", &MyMesh::AddEventListener)
//           .method("Play", &MyMesh::Play)                    // marks Play as present
//           .build();
//       return t;
//   }
//
// Getters and setters and methods may be member function pointers or lambdas taking T& first.
// Arguments and results convert between Value and double, float, int, std::int32_t,
// std::uint32_t, bool, std::string, Value and pointers to ScriptObject subclasses (null when the
// value is not a live wrapper of that class), with the ECMAScript conversions. A method taking
// (T&, const CallArgs&) gets the raw arguments. A C++ exception thrown from any of them becomes
// a script error ("Error: what()") inside the calling script.
//
// The one table serves the script prototype (accessors and methods under exactly these names),
// the `in` tests of generated code, the translator's prototype checks, tweens and multiplayer
// records (get and set by name through `getProperty` / `setProperty`).

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/js/CallArgs.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptObject.hpp"
#include "platform/js/Value.hpp"

namespace torvane::js {

class ClassTable;

// One named member of a class table: a property (getter and/or setter) or a method.
struct ClassMember {
    std::string name;
    const ClassTable* owner = nullptr;
    std::function<Value(ScriptObject&)> getter;                   // empty: write-only
    std::function<void(ScriptObject&, const Value&)> setter;      // empty: read-only
    std::function<Value(ScriptObject&, const CallArgs&)> method;  // set for methods only

    bool isMethod() const { return static_cast<bool>(method); }
};

class ClassTable {
public:
    ClassTable(std::string name, const ClassTable* base, std::vector<ClassMember> members);
    // Members point back at their table, so a table stays where it was built.
    ClassTable(const ClassTable&) = delete;
    ClassTable& operator=(const ClassTable&) = delete;

    const std::string& name() const { return name_; }
    const ClassTable* base() const { return base_; }
    const std::vector<ClassMember>& members() const { return members_; }  // own, in order

    // The member under `name`, this table first, then up the base chain; nullptr when none.
    const ClassMember* find(std::string_view name) const;
    bool hasMember(std::string_view name) const { return find(name) != nullptr; }
    bool hasMethod(std::string_view name) const;
    bool isA(const ClassTable& other) const;  // this table or one of its bases

    // By name from C++ (tweens, network records). Reading a missing or write-only member gives
    // undefined; writing a missing or read-only one changes nothing and answers false. What the
    // getter or setter throws reaches the caller.
    Value getProperty(ScriptObject& object, std::string_view name) const;
    bool setProperty(ScriptObject& object, std::string_view name, const Value& value) const;

private:
    std::string name_;
    const ClassTable* base_;
    std::vector<ClassMember> members_;
    std::unordered_map<std::string_view, std::size_t> index_;  // views into members_' names
};

namespace detail {

template <class T>
struct Convert;

template <>
struct Convert<Value> {
    static Value from(const Value& v) { return v; }
    static Value to(Value v) { return v; }
};
template <>
struct Convert<double> {
    static double from(const Value& v) { return v.toNumber(); }
    static Value to(double d) { return Value(d); }
};
template <>
struct Convert<float> {
    static float from(const Value& v) { return static_cast<float>(v.toNumber()); }
    static Value to(float f) { return Value(static_cast<double>(f)); }
};
template <>
struct Convert<std::int32_t> {
    static std::int32_t from(const Value& v) { return v.toInt32(); }
    static Value to(std::int32_t i) { return Value(static_cast<double>(i)); }
};
template <>
struct Convert<std::uint32_t> {
    static std::uint32_t from(const Value& v) { return v.toUint32(); }
    static Value to(std::uint32_t u) { return Value(static_cast<double>(u)); }
};
template <>
struct Convert<bool> {
    static bool from(const Value& v) { return v.toBoolean(); }
    static Value to(bool b) { return Value(b); }
};
template <>
struct Convert<std::string> {
    static std::string from(const Value& v) { return v.toString(); }
    static Value to(std::string s) { return Value(std::move(s)); }
};
template <>
struct Convert<const char*> {
    static Value to(const char* s) { return s ? Value(s) : Value::null(); }
};
template <>
struct Convert<std::string_view> {
    static Value to(std::string_view s) { return Value(s); }
};
// Other number types: written as numbers; read truncated and held to the type's range (NaN
// is 0), so no out-of-range double is ever cast.
template <class N>
requires std::is_arithmetic_v<N>
struct Convert<N> {
    static N from(const Value& v)
    {
        const double d = std::trunc(v.toNumber());
        if (std::isnan(d)) return 0;
        if (d <= static_cast<double>(std::numeric_limits<N>::lowest())) return std::numeric_limits<N>::lowest();
        if (d >= static_cast<double>(std::numeric_limits<N>::max())) return std::numeric_limits<N>::max();
        return static_cast<N>(d);
    }
    static Value to(N n) { return Value(static_cast<double>(n)); }
};
template <class U>
requires std::is_base_of_v<ScriptObject, U>
struct Convert<U*> {
    static U* from(const Value& v) { return dynamic_cast<U*>(v.native()); }
    static Value to(U* object)
    {
        Heap* heap = Heap::current();
        if (!object || !heap) return Value::null();
        return const_cast<std::remove_const_t<U>*>(object)->wrapper(*heap);
    }
};

template <class A>
decltype(auto) argument(const CallArgs& args, std::size_t i)
{
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, CallArgs>)
        return (args);
    else
        return Convert<D>::from(args[i]);
}

template <class R>
Value result(R&& r)
{
    return Convert<std::remove_cvref_t<R>>::to(std::forward<R>(r));
}

// Parameters of a member function pointer or of a callable's operator(), without the receiver.
template <class F>
struct Params;
template <class R, class C, class... A>
struct Params<R (C::*)(A...)> {
    using Tuple = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Params<R (C::*)(A...) const> {
    using Tuple = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Params<R (C::*)(A...) noexcept> {
    using Tuple = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Params<R (C::*)(A...) const noexcept> {
    using Tuple = std::tuple<A...>;
};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using Tuple = std::tuple<Rest...>;
};

template <class F>
struct Signature {
    // A lambda lists the receiver as its first parameter; a member function does not.
    using Tuple = typename DropFirst<typename Params<decltype(&F::operator())>::Tuple>::Tuple;
};
template <class F>
requires std::is_member_function_pointer_v<F>
struct Signature<F> {
    using Tuple = typename Params<F>::Tuple;
};

template <class T, class F, class... A, std::size_t... I>
Value invokeWith(const F& f, T& self, const CallArgs& args, std::tuple<A...>*, std::index_sequence<I...>)
{
    using R = std::invoke_result_t<const F&, T&, decltype(argument<A>(args, I))...>;
    if constexpr (std::is_void_v<R>) {
        std::invoke(f, self, argument<A>(args, I)...);
        return {};
    } else {
        return result(std::invoke(f, self, argument<A>(args, I)...));
    }
}

}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(std::string name, const ClassTable* base = nullptr) : name_(std::move(name)), base_(base) {}

    template <class G, class S>
    ClassBuilder& property(std::string name, G getter, S setter)
    {
        members_.push_back(ClassMember{std::move(name), nullptr, makeGetter(getter), makeSetter(setter), {}});
        return *this;
    }
    template <class G>
    ClassBuilder& readOnly(std::string name, G getter)
    {
        members_.push_back(ClassMember{std::move(name), nullptr, makeGetter(getter), {}, {}});
        return *this;
    }
    template <class S>
    ClassBuilder& writeOnly(std::string name, S setter)
    {
        members_.push_back(ClassMember{std::move(name), nullptr, {}, makeSetter(setter), {}});
        return *this;
    }
    // A plain public field (also one a base class declares): read and written with the
    // conversion of its type, nothing else.
    template <class V, class B>
    requires std::is_base_of_v<B, T> ClassBuilder& field(std::string name, V B::*member)
    {
        return property(
            std::move(name), [member](T& self) { return self.*member; },
            [member](T& self, V value) { self.*member = std::move(value); });
    }
    template <class M>
    ClassBuilder& method(std::string name, M fn)
    {
        using Tuple = typename detail::Signature<M>::Tuple;
        auto call = [fn](ScriptObject& object, const CallArgs& args) {
            return detail::invokeWith(fn, self(object), args, static_cast<Tuple*>(nullptr),
                                      std::make_index_sequence<std::tuple_size_v<Tuple>>{});
        };
        members_.push_back(ClassMember{std::move(name), nullptr, {}, {}, std::move(call)});
        return *this;
    }

    ClassTable build() { return ClassTable(std::move(name_), base_, std::move(members_)); }

private:
    static T& self(ScriptObject& object)
    {
        // The script side checks the table first; this catches a class that forgot to declare
        // its own table.
        T* t = dynamic_cast<T*>(&object);
        if (!t) throw std::logic_error("object is not of the member's class");
        return *t;
    }
    template <class G>
    static std::function<Value(ScriptObject&)> makeGetter(G getter)
    {
        return [getter](ScriptObject& object) { return detail::result(std::invoke(getter, self(object))); };
    }
    template <class S>
    static std::function<void(ScriptObject&, const Value&)> makeSetter(S setter)
    {
        using Tuple = typename detail::Signature<S>::Tuple;
        static_assert(std::tuple_size_v<Tuple> == 1, "a setter takes one value");
        using A = std::remove_cvref_t<std::tuple_element_t<0, Tuple>>;
        return [setter](ScriptObject& object, const Value& v) {
            std::invoke(setter, self(object), detail::Convert<A>::from(v));
        };
    }

    std::string name_;
    const ClassTable* base_;
    std::vector<ClassMember> members_;
};

}  // namespace torvane::js
