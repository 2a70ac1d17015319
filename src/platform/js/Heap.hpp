#pragma once

#include <duktape.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/js/HeapLimits.hpp"
#include "platform/js/ObjectRef.hpp"
#include "platform/js/ScriptError.hpp"
#include "platform/js/Value.hpp"

namespace torvane::js {

class CallArgs;
class ClassTable;
class HeapMeter;
struct ClassMember;
class ScriptObject;

using NativeFunction = std::function<Value(const CallArgs&)>;

// One script heap: its global object, compiling and running source, bytecode dump and load,
// native functions, class prototypes and the wrappers of C++ objects. Every call into script is
// protected: a script error comes out as ScriptError; a C++ exception thrown by native code
// becomes a script error ("Error: what()") inside the calling script. The heap keeps to its
// limits: a call that runs too long is stopped with a RangeError that no script can catch, and
// an allocation past the memory limit fails as the script's out-of-memory error. Single-threaded.
class Heap {
public:
    explicit Heap(HeapLimits limits = {});
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // The heap whose native code is running, else the newest live heap; nullptr when none.
    static Heap* current();

    Value global();
    void defineGlobal(std::string_view name, const Value& value);

    // Compiles and runs a program (this = the global object); answers its completion value.
    Value evaluate(std::string_view source, std::string_view fileName = "eval");
    // Compiles a program into a function that runs it when called (this = the global object).
    Value compile(std::string_view source, std::string_view fileName = "eval");
    // Bytecode of a compiled function, and the function back from it. Loading does not check
    // the bytecode beyond its first byte, so it takes only what this heap's own compiler made
    // in this run; bytecode never comes from outside.
    std::vector<std::uint8_t> dump(const Value& function);
    Value load(std::span<const std::uint8_t> bytecode);

    Value makeObject();
    Value makeArray();
    Value makeFunction(std::string_view name, NativeFunction fn);
    void collectGarbage();

    const HeapMeter& meter() const { return *meter_; }
    // Told, once the call has unwound, of each call stopped for running too long, with the
    // error's message. Called from inside the engine's caller: a handler that reports defers.
    void setLimitHandler(std::function<void(const std::string& message)> handler) { onLimit_ = std::move(handler); }

    // The prototype object of a class table, chained to its base's; made on first use.
    Value prototype(const ClassTable& table);
    // Makes the class known to scripts by its name: a global that cannot be called or
    // constructed, whose `prototype` is the class prototype, so `instanceof` works and the
    // engine can hang static members on it. Made once; later calls answer the same object.
    Value registerClass(const ClassTable& table);
    // The one wrapper of `object` in this heap.
    Value wrap(ScriptObject& object);

    // The binding's own plumbing (Value, the trampolines): raw stack access.
    duk_context* context() const { return ctx_; }
    void push(const Value& value);           // values of another heap push as undefined
    void pushString(std::string_view text);  // never a symbol, whatever the bytes
    Value valueAt(duk_idx_t index);          // copies out; never throws into script
    Value pop();
    ScriptError popError();                   // the thrown value on top, as a ScriptError
    ScriptObject* nativeAt(duk_idx_t index);  // live object behind a wrapper, else nullptr
    void unreference(std::uint32_t key);      // an ObjectRef's last Value went

    // Runs `body(ctx, base)` (which returns its result count) in a protected call on the top
    // `nargs` values, the first at index `base` (a safe call shares the caller's frame), leaving
    // one value: the result or the error. Body must not hold C++ objects with destructors
    // across duk calls that can throw.
    template <class F>
    bool protect(duk_idx_t nargs, F& body)
    {
        struct Call {
            F* body;
            duk_idx_t nargs;
        } call{&body, nargs};
        auto trampoline = [](duk_context* c, void* udata) -> duk_ret_t {
            auto* call = static_cast<Call*>(udata);
            return (*call->body)(c, duk_get_top(c) - call->nargs);
        };
        const int entered = beginCall();
        const bool ok = duk_safe_call(ctx_, trampoline, &call, nargs, 1) == DUK_EXEC_SUCCESS;
        endCall(entered);
        return ok;
    }
    // duk_pcall_method on the function, receiver and `nargs` arguments on top, as one call into
    // script: leaves the result or the error.
    bool pcallMethod(duk_idx_t nargs);
    // Calls `function` as a method of `self` (heap pointers that live Values keep alive) and
    // drops the result: what a handler called every frame needs, without reaching through the
    // Values. Throws the script's error as a ScriptError.
    void callDroppingResult(void* function, void* self, std::span<const Value> args);
    // The two halves of every call from C++: room on the stack for the function, its receiver
    // and `nargs` arguments; then, with the function and receiver pushed, the arguments pushed
    // and the call made, its result left on top (its error thrown as a ScriptError).
    void reserveCall(std::size_t nargs);
    void callPushed(std::span<const Value> args);

    // ScriptObject's destructor: every heap drops its strong reference to that wrapper, which
    // reads as released from then on.
    static void forgetWrapper(std::uint32_t slot, std::uint32_t generation);

    // Trampolines (C entry points of native functions and class members).
    static duk_ret_t callNative(duk_context* ctx);
    static duk_ret_t finalizeNative(duk_context* ctx);
    static duk_ret_t callMethod(duk_context* ctx);
    static duk_ret_t callGetter(duk_context* ctx);
    static duk_ret_t callSetter(duk_context* ctx);

private:
    struct Wrapper {
        std::uint32_t generation;
        Value value;
    };
    enum class Access { Method, Get, Set };

    static Heap* fromContext(duk_context* ctx);
    int beginCall();
    void endCall(int entered);
    std::string limitMessage() const;
    static duk_ret_t callMember(duk_context* ctx, Access access);
    template <class Body>
    int guarded(Body&& body) noexcept;
    CallArgs argsFromStack();
    void pushError(const ScriptError& error);

    std::unique_ptr<HeapMeter> meter_;  // outlives the heap it measures
    std::function<void(const std::string&)> onLimit_;
    bool callExpired_ = false;  // the last outermost call was stopped for its time
    duk_context* ctx_ = nullptr;
    std::shared_ptr<HeapLink> link_;
    void* refs_ = nullptr;  // stash object holding every referenced object by key
    std::uint32_t nextRef_ = 1;
    std::vector<std::uint32_t> freeRefs_;
    std::unordered_map<const ClassTable*, Value> prototypes_;
    std::unordered_map<const ClassTable*, Value> classes_;
    std::unordered_map<std::uint32_t, Wrapper> wrappers_;  // by handle slot
    std::unordered_map<const NativeFunction*, std::unique_ptr<NativeFunction>> natives_;
};

}  // namespace torvane::js
