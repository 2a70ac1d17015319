/*
 * Runs scripts in a Duktape heap and carries values and calls between them and C++. Calls into
 * script run under `protect` or `pcallMethod`, then either `pop` a Value or turn the error left on
 * the stack into a ScriptError with `popError`. Calls the other way enter through C trampolines,
 * which find their C++ target by a hidden pointer on the function and run it inside `guarded`. A
 * keyed stash object keeps alive what C++ holds, and wrappers name their C++ object by slot and
 * generation. All of this shares one duk stack, so pushes and pops must balance.
 */
#include "platform/js/Heap.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/js/CallArgs.hpp"
#include "platform/js/ClassTable.hpp"
#include "platform/js/HandleTable.hpp"
#include "platform/js/HeapMeter.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane::js {

namespace {

// Hidden keys: scripts can neither see nor write them.
constexpr const char* kHeapKey = DUK_HIDDEN_SYMBOL("heap");
constexpr const char* kRefsKey = DUK_HIDDEN_SYMBOL("refs");
constexpr const char* kFnKey = DUK_HIDDEN_SYMBOL("fn");
constexpr const char* kMemberKey = DUK_HIDDEN_SYMBOL("member");
constexpr const char* kSlotKey = DUK_HIDDEN_SYMBOL("slot");
constexpr const char* kGenerationKey = DUK_HIDDEN_SYMBOL("generation");

// Never destroyed: a heap or object that dies during static destruction still finds it.
std::vector<Heap*>& liveHeaps()
{
    static auto* heaps = new std::vector<Heap*>;
    return *heaps;
}

Heap* activeHeap = nullptr;

// Duktape does not allow a fatal handler to return, so this ends in abort. Abort skips normal
// shutdown, hence the explicit flush before it.
void fatalHandler(void*, const char* message)
{
    const char* text = message ? message : "(no message)";
    spdlog::critical("script heap: fatal error: {}", text);
    spdlog::default_logger()->flush();
    std::fprintf(stderr, "script heap: fatal error: %s\n", text);
    std::abort();
}

// The global `int(x)`: ToInt32 of its argument.
duk_ret_t intFunction(duk_context* ctx)
{
    // With one declared argument, `int()` sees undefined and gives 0. `int(-3.9)` gives -3, and
    // 4294967297 wraps modulo 2^32 to 1.
    duk_push_int(ctx, duk_to_int32(ctx, 0));
    return 1;
}

// Script errors raised here name no C source file, so they blame the calling script's line.
duk_ret_t throwTypeError(duk_context* ctx, const char* fmt, const char* arg = "")
{
    duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, fmt, arg);
    return 0;  // not reached: duk_error_raw does not return
}

// Maps a ScriptError's name to the error class that `pushError` creates. Names outside this list,
// the empty one included, become a plain Error.
duk_errcode_t errorCode(const std::string& name)
{
    if (name == "TypeError") return DUK_ERR_TYPE_ERROR;
    if (name == "RangeError") return DUK_ERR_RANGE_ERROR;
    if (name == "ReferenceError") return DUK_ERR_REFERENCE_ERROR;
    if (name == "SyntaxError") return DUK_ERR_SYNTAX_ERROR;
    if (name == "EvalError") return DUK_ERR_EVAL_ERROR;
    if (name == "URIError") return DUK_ERR_URI_ERROR;
    return DUK_ERR_ERROR;
}

// "10 s", "0.5 s".
std::string seconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000);
    return text;
}

}  // namespace

Heap::Heap(HeapLimits limits) : meter_(std::make_unique<HeapMeter>(std::move(limits)))
{
    ctx_ = duk_create_heap(HeapMeter::alloc, HeapMeter::realloc, HeapMeter::free, meter_.get(), fatalHandler);
    if (!ctx_) throw std::runtime_error("cannot create the script heap");
    link_ = std::make_shared<HeapLink>(HeapLink{this});

    duk_push_global_stash(ctx_);
    duk_push_pointer(ctx_, this);
    duk_put_prop_string(ctx_, -2, kHeapKey);
    duk_push_object(ctx_);
    // This pointer does not keep the object alive; storing the object in the stash on the next
    // line does.
    refs_ = duk_get_heapptr(ctx_, -1);
    duk_put_prop_string(ctx_, -2, kRefsKey);
    duk_pop(ctx_);

    duk_push_global_object(ctx_);
    duk_push_c_function(ctx_, intFunction, 1);
    duk_put_prop_string(ctx_, -2, "int");
    duk_pop(ctx_);

    liveHeaps().push_back(this);
}

Heap::~Heap()
{
    // Leaving the list first keeps `current` and `forgetWrapper` from reaching a heap that is
    // being torn down.
    auto& heaps = liveHeaps();
    heaps.erase(std::remove(heaps.begin(), heaps.end(), this), heaps.end());
    if (activeHeap == this) activeHeap = nullptr;
    // Values still held elsewhere read as undefined from here on.
    link_->heap = nullptr;
    wrappers_.clear();
    prototypes_.clear();
    classes_.clear();
    // Destroying the heap runs finalizers: `finalizeNative` erases from `natives_`, and the
    // allocators still use the meter. Both members outlive the destructor's body.
    duk_destroy_heap(ctx_);
}

Heap* Heap::current()
{
    if (activeHeap) return activeHeap;
    return liveHeaps().empty() ? nullptr : liveHeaps().back();
}

Value Heap::global()
{
    duk_push_global_object(ctx_);
    return pop();
}

void Heap::defineGlobal(std::string_view name, const Value& value) { global().set(name, value); }

Value Heap::compile(std::string_view source, std::string_view fileName)
{
    pushString(fileName);
    // The text is pushed inside the protected call: one too large for the heap is an error.
    auto body = [source](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_push_lstring(c, source.data(), source.size());
        // duk_compile wants the source below the file name, but the name was pushed first as the
        // protected argument: [name, source] becomes [source, name].
        duk_swap(c, base, -1);
        duk_compile(c, 0);
        return 1;
    };
    if (!protect(1, body)) throw popError();
    return pop();
}

Value Heap::evaluate(std::string_view source, std::string_view fileName)
{
    return compile(source, fileName).callWith(global());
}

std::vector<std::uint8_t> Heap::dump(const Value& function)
{
    if (function.heap() != this) throw ScriptError("TypeError", "not a function of this heap");
    push(function);
    auto body = [](duk_context* c, duk_idx_t) -> duk_ret_t {
        duk_dump_function(c);
        return 1;
    };
    if (!protect(1, body)) throw popError();
    duk_size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(duk_get_buffer_data(ctx_, -1, &size));
    // Copied before the pop, because the buffer belongs to the script heap and may be freed once
    // the stack no longer refers to it.
    std::vector<std::uint8_t> out(data, data + size);
    duk_pop(ctx_);
    return out;
}

Value Heap::load(std::span<const std::uint8_t> bytecode)
{
    // Every dump starts with this marker byte; anything else is not ours to load.
    if (bytecode.empty() || bytecode[0] != 0xBF) throw ScriptError("TypeError", "not compiled script code");
    void* buffer = duk_push_fixed_buffer(ctx_, bytecode.size());
    std::memcpy(buffer, bytecode.data(), bytecode.size());
    auto body = [](duk_context* c, duk_idx_t) -> duk_ret_t {
        duk_load_function(c);
        return 1;
    };
    if (!protect(1, body)) throw popError();
    return pop();
}

Value Heap::makeObject()
{
    duk_push_object(ctx_);
    return pop();
}

Value Heap::makeArray()
{
    duk_push_array(ctx_);
    return pop();
}

Value Heap::makeFunction(std::string_view name, NativeFunction fn)
{
    auto owned = std::make_unique<NativeFunction>(std::move(fn));
    // The address of the allocated function serves as both map key and hidden pointer. It stays
    // the same when the unique_ptr moves into the map or the map rehashes.
    const NativeFunction* key = owned.get();
    natives_.emplace(key, std::move(owned));
    // Varargs keep the caller's exact argument count on the stack, which `argsFromStack` reads as
    // the frame's size.
    duk_push_c_function(ctx_, callNative, DUK_VARARGS);
    duk_push_pointer(ctx_, const_cast<NativeFunction*>(key));
    duk_put_prop_string(ctx_, -2, kFnKey);
    duk_push_pointer(ctx_, this);
    duk_put_prop_string(ctx_, -2, kHeapKey);
    // Ties the std::function's life to the script function: when that is collected,
    // `finalizeNative` erases the entry and with it whatever the closure captured.
    duk_push_c_function(ctx_, finalizeNative, 1);
    duk_set_finalizer(ctx_, -2);
    if (!name.empty()) {
        duk_push_string(ctx_, "name");
        pushString(name);
        duk_def_prop(ctx_, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    }
    return pop();
}

Value Heap::prototype(const ClassTable& table)
{
    if (auto it = prototypes_.find(&table); it != prototypes_.end()) return it->second;
    const Value base = table.base() ? prototype(*table.base()) : Value();

    duk_push_object(ctx_);
    if (base.isObject()) {
        push(base);
        duk_set_prototype(ctx_, -2);
    }
    for (const ClassMember& member : table.members()) {
        pushString(member.name);
        // Not enumerable, like the members of built-in prototypes; configurable so a script
        // may still replace one on its own object.
        if (member.isMethod()) {
            duk_push_c_function(ctx_, callMethod, DUK_VARARGS);
            // The script function keeps the member's address, so the table and its members must
            // stay in place for as long as scripts can reach this prototype.
            duk_push_pointer(ctx_, const_cast<ClassMember*>(&member));
            duk_put_prop_string(ctx_, -2, kMemberKey);
            duk_def_prop(ctx_, -3,
                         DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE |
                             DUK_DEFPROP_CLEAR_ENUMERABLE);
            continue;
        }
        duk_uint_t flags = DUK_DEFPROP_SET_CONFIGURABLE | DUK_DEFPROP_CLEAR_ENUMERABLE;
        duk_idx_t pushed = 0;
        if (member.getter) {
            duk_push_c_function(ctx_, callGetter, 0);
            duk_push_pointer(ctx_, const_cast<ClassMember*>(&member));
            duk_put_prop_string(ctx_, -2, kMemberKey);
            flags |= DUK_DEFPROP_HAVE_GETTER;
            ++pushed;
        }
        if (member.setter) {
            duk_push_c_function(ctx_, callSetter, 1);
            duk_push_pointer(ctx_, const_cast<ClassMember*>(&member));
            duk_put_prop_string(ctx_, -2, kMemberKey);
            flags |= DUK_DEFPROP_HAVE_SETTER;
            ++pushed;
        }
        // The key sits above the prototype and the accessors above the key, getter below setter.
        // The prototype is therefore at -3 with one accessor pushed and at -4 with both.
        duk_def_prop(ctx_, -2 - pushed, flags);
    }
    Value proto = pop();
    prototypes_.emplace(&table, proto);
    return proto;
}

Value Heap::registerClass(const ClassTable& table)
{
    if (auto it = classes_.find(&table); it != classes_.end()) return it->second;
    const std::string& name = table.name();
    Value constructor = makeFunction(name, [name](const CallArgs&) -> Value {
        throw ScriptError("TypeError", name + " objects are made by the engine");
    });
    // A script may have frozen the prototype by now, so linking the two is protected.
    push(constructor);
    push(prototype(table));
    auto link = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_push_string(c, "prototype");
        duk_dup(c, base + 1);
        // A new property defined without the writable, enumerable and configurable flags is
        // locked, so scripts cannot replace `prototype`, while `constructor` below stays
        // replaceable.
        duk_def_prop(c, base, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
        duk_push_string(c, "constructor");
        duk_dup(c, base);
        duk_def_prop(c, base + 1, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE);
        return 0;
    };
    if (!protect(2, link)) throw popError();
    duk_pop(ctx_);
    defineGlobal(name, constructor);
    classes_.emplace(&table, constructor);
    return constructor;
}

void Heap::collectGarbage() { duk_gc(ctx_, 0); }

std::string Heap::limitMessage() const
{
    return "A script ran longer than " + seconds(meter_->limits().callTimeLimitMs) + " and was stopped";
}

int Heap::beginCall()
{
    // A flag left by an earlier call would make `popError` report a later, unrelated error as a
    // time limit. The returned number must go back through `endCall`, so the two come in pairs.
    callExpired_ = false;
    return meter_->enterCall();
}

void Heap::endCall(int entered)
{
    // When the handler runs, the stopped call's error is still on the duk stack and `popError` has
    // not yet read the flag. A handler that ran script here would clear the flag in `beginCall`,
    // and the limit message would be lost.
    if (!meter_->leaveCall(entered)) return;
    callExpired_ = true;
    if (onLimit_) onLimit_(limitMessage());
}

bool Heap::pcallMethod(duk_idx_t nargs)
{
    const int entered = beginCall();
    const bool ok = duk_pcall_method(ctx_, nargs) == DUK_EXEC_SUCCESS;
    endCall(entered);
    return ok;
}

void Heap::reserveCall(std::size_t nargs)
{
    // The 2 covers the function and its receiver, so three arguments need five slots.
    // duk_check_stack answers false instead of throwing, which leaves the error to C++.
    if (!duk_check_stack(ctx_, static_cast<duk_idx_t>(nargs) + 2))
        throw ScriptError("RangeError", "too many arguments");
}

void Heap::callPushed(std::span<const Value> args)
{
    for (const Value& a : args) push(a);
    if (!pcallMethod(static_cast<duk_idx_t>(args.size()))) throw popError();
}

void Heap::callDroppingResult(void* function, void* self, std::span<const Value> args)
{
    reserveCall(args.size());
    duk_push_heapptr(ctx_, function);
    duk_push_heapptr(ctx_, self);
    callPushed(args);
    duk_pop(ctx_);
}

Value Heap::wrap(ScriptObject& object)
{
    if (auto it = wrappers_.find(object.slot_); it != wrappers_.end()) {
        // A slot may by now belong to a newer object. An entry for slot 5, generation 1 does not
        // match an object in slot 5, generation 2, which gets a fresh wrapper that overwrites the
        // entry.
        if (it->second.generation == object.generation_) return it->second.value;
    }
    const Value proto = prototype(object.classTable());
    duk_push_object(ctx_);
    push(proto);
    duk_set_prototype(ctx_, -2);
    // Slot and generation take the place of a C++ pointer: `nativeAt` and `callMember` look them
    // up in the handle table, so a wrapper that outlives its object finds nullptr instead of freed
    // memory.
    duk_push_uint(ctx_, object.slot_);
    duk_put_prop_string(ctx_, -2, kSlotKey);
    duk_push_uint(ctx_, object.generation_);
    duk_put_prop_string(ctx_, -2, kGenerationKey);
    Value wrapper = pop();
    // The heap holds the wrapper while the object lives, so identity and expandos survive
    // scripts dropping every reference to it.
    wrappers_[object.slot_] = Wrapper{object.generation_, wrapper};
    object.wrapperHeap_ = this;
    return wrapper;
}

void Heap::forgetWrapper(std::uint32_t slot, std::uint32_t generation)
{
    for (Heap* heap : liveHeaps()) {
        auto it = heap->wrappers_.find(slot);
        if (it == heap->wrappers_.end() || it->second.generation != generation) continue;
        // Dropping the reference may run script finalizers; let that happen after the erase.
        const Value dropped = std::move(it->second.value);
        heap->wrappers_.erase(it);
    }
}

void Heap::push(const Value& value)
{
    switch (value.type_) {
    case Value::Type::Undefined: duk_push_undefined(ctx_); break;
    case Value::Type::Null: duk_push_null(ctx_); break;
    case Value::Type::Boolean: duk_push_boolean(ctx_, value.bool_); break;
    case Value::Type::Number: duk_push_number(ctx_, value.number_); break;
    case Value::Type::String: pushString(value.string_); break;
    case Value::Type::Object:
        if (value.ref_ && value.ref_->heap() == this)
            duk_push_heapptr(ctx_, value.ref_->object());
        else
            duk_push_undefined(ctx_);
        break;
    }
}

void Heap::pushString(std::string_view text)
{
    // A leading byte that no UTF-8 text starts with would make a symbol (hidden keys among
    // them); outside text must stay text, so it becomes U+FFFD.
    const auto first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    // The byte 0xFF followed by "slot" would spell the hidden key of a wrapper; it comes out as
    // U+FFFD followed by "slot". Empty text counts as 0 and takes the plain path.
    if ((first >= 0x80 && first <= 0xBF) || first >= 0xF8) {
        duk_push_string(ctx_, "\xEF\xBF\xBD");
        duk_push_lstring(ctx_, text.data() + 1, text.size() - 1);
        duk_concat(ctx_, 2);
        return;
    }
    duk_push_lstring(ctx_, text.data(), text.size());
}

Value Heap::valueAt(duk_idx_t index)
{
    // A relative index shifts once something is pushed: -1 would mean the reference table after
    // the push further down.
    index = duk_normalize_index(ctx_, index);
    switch (duk_get_type(ctx_, index)) {
    case DUK_TYPE_NULL: return Value::null();
    case DUK_TYPE_BOOLEAN: return Value(static_cast<bool>(duk_get_boolean(ctx_, index)));
    case DUK_TYPE_NUMBER: return Value(static_cast<double>(duk_get_number(ctx_, index)));
    case DUK_TYPE_STRING: {
        duk_size_t size = 0;
        const char* s = duk_get_lstring(ctx_, index, &size);
        return Value(std::string(s, size));
    }
    case DUK_TYPE_OBJECT: {
        // The link is cleared before the heap is destroyed, so a conversion during teardown gives
        // undefined and takes no new reference.
        if (!link_->heap) return {};
        void* object = duk_get_heapptr(ctx_, index);
        // Keys are reused, so they stay small and never wrap onto a live reference.
        std::uint32_t key;
        // With keys 1, 2 and 3 in use, releasing 2 puts it on the free list, and the next object
        // takes 2 rather than 4. An object converted twice gets two keys, so releasing one leaves
        // the other's reference in place.
        if (!freeRefs_.empty()) {
            key = freeRefs_.back();
            freeRefs_.pop_back();
        } else {
            key = nextRef_++;
        }
        duk_push_heapptr(ctx_, refs_);
        duk_dup(ctx_, index);
        duk_put_prop_index(ctx_, -2, key);
        duk_pop(ctx_);
        return Value::fromRef(std::make_shared<ObjectRef>(link_, object, key));
    }
    case DUK_TYPE_BUFFER:
    case DUK_TYPE_LIGHTFUNC: {
        // Plain buffers and lightfuncs are not objects, so a duplicate is converted to one and
        // goes through the object case above. The original value at `index` stays as it is.
        duk_dup(ctx_, index);
        duk_to_object(ctx_, -1);
        Value v = valueAt(-1);
        duk_pop(ctx_);
        return v;
    }
    default: return {};
    }
}

Value Heap::pop()
{
    Value v = valueAt(-1);
    duk_pop(ctx_);
    return v;
}

void Heap::unreference(std::uint32_t key)
{
    duk_push_heapptr(ctx_, refs_);
    duk_del_prop_index(ctx_, -1, key);
    duk_pop(ctx_);
    freeRefs_.push_back(key);
}

ScriptError Heap::popError()
{
    // Reading the flag also clears it, so this error alone gets the limit message. This must come
    // before the `protect` further down, whose `beginCall` would reset the flag.
    if (std::exchange(callExpired_, false)) {
        // The executor's own words ("execution timeout") say less than the limit that was met.
        Value thrown = pop();
        return ScriptError("RangeError", limitMessage(), 0, {}, std::move(thrown));
    }
    std::string name, message, stack;
    int line = 0;
    bool described = false;
    Value thrown = valueAt(-1);
    if (duk_is_error(ctx_, -1)) {
        // Reading an error's members may run script (a getter), so it is protected too.
        auto body = [](duk_context* c, duk_idx_t base) -> duk_ret_t {
            // The results are gathered in a script array as [name, message, lineNumber, stack]. A
            // read that throws jumps out of this body, which would skip the destructor of a
            // std::string living here.
            duk_push_array(c);
            duk_get_prop_string(c, base, "name");
            duk_to_string(c, -1);
            duk_put_prop_index(c, base + 1, 0);
            duk_get_prop_string(c, base, "message");
            duk_to_string(c, -1);
            duk_put_prop_index(c, base + 1, 1);
            duk_get_prop_string(c, base, "lineNumber");
            duk_push_number(c, duk_to_number(c, -1));
            duk_put_prop_index(c, base + 1, 2);
            duk_pop(c);
            duk_get_prop_string(c, base, "stack");
            if (duk_is_undefined(c, -1))
                duk_push_string(c, "");
            else
                duk_dup_top(c);
            duk_to_string(c, -1);
            duk_put_prop_index(c, base + 1, 3);
            duk_pop(c);
            return 1;
        };
        duk_dup_top(ctx_);
        if (protect(1, body)) {
            duk_size_t size = 0;
            const char* s;
            duk_get_prop_index(ctx_, -1, 0);
            s = duk_get_lstring(ctx_, -1, &size);
            name.assign(s ? s : "", s ? size : 0);
            duk_pop(ctx_);
            duk_get_prop_index(ctx_, -1, 1);
            s = duk_get_lstring(ctx_, -1, &size);
            message.assign(s ? s : "", s ? size : 0);
            duk_pop(ctx_);
            duk_get_prop_index(ctx_, -1, 2);
            const double n = duk_get_number(ctx_, -1);
            line = n > 0 && n < 1e9 ? static_cast<int>(n) : 0;
            duk_pop(ctx_);
            duk_get_prop_index(ctx_, -1, 3);
            s = duk_get_lstring(ctx_, -1, &size);
            stack.assign(s ? s : "", s ? size : 0);
            duk_pop(ctx_);
            described = true;
        }
        duk_pop(ctx_);
    }
    if (!described) {
        duk_dup_top(ctx_);
        duk_size_t size = 0;
        const char* s = duk_safe_to_lstring(ctx_, -1, &size);
        message.assign(s ? s : "", s ? size : 0);
        duk_pop(ctx_);
    }
    duk_pop(ctx_);
    return ScriptError(std::move(name), std::move(message), line, std::move(stack), std::move(thrown));
}

ScriptObject* Heap::nativeAt(duk_idx_t index)
{
    if (!duk_is_object(ctx_, index)) return nullptr;
    std::uint32_t slot = 0, generation = 0;
    // A plain object has neither key, and duk_get_uint answers 0 for a missing one. Slot 0 never
    // holds an object, so the lookup then gives nullptr.
    auto body = [&slot, &generation](duk_context* c, duk_idx_t base) -> duk_ret_t {
        duk_get_prop_string(c, base, kSlotKey);
        slot = duk_get_uint(c, -1);
        duk_get_prop_string(c, base, kGenerationKey);
        generation = duk_get_uint(c, -1);
        return 0;
    };
    duk_dup(ctx_, index);
    const bool ok = protect(1, body);
    duk_pop(ctx_);
    return ok ? HandleTable::instance().get(slot, generation) : nullptr;
}

void Heap::pushError(const ScriptError& error)
{
    // Rethrow what the script threw, so a caller's catch sees the same value.
    const Value& thrown = error.thrown();
    // An object thrown in another heap cannot be pushed here, so the script gets a new error with
    // the same message. The same happens when the ScriptError carries no thrown value.
    if (!thrown.isUndefined() && (!thrown.isObject() || thrown.heap() == this)) {
        push(thrown);
        return;
    }
    duk_push_error_object_raw(ctx_, errorCode(error.name()), nullptr, 0, "%s", error.message().c_str());
}

CallArgs Heap::argsFromStack()
{
    // The whole frame counts as arguments, so callers must pop their temporaries first, as
    // `callNative` and `callMember` do before entering `guarded`.
    const duk_idx_t count = duk_get_top(ctx_);
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(count));
    for (duk_idx_t i = 0; i < count; ++i) args.push_back(valueAt(i));
    duk_push_this(ctx_);
    Value self = pop();
    return CallArgs(*this, std::move(self), std::move(args));
}

// Runs C++ code for a trampoline and leaves one value on the stack: the result with return 1, or
// an error with return -1. Its Values and exceptions are destroyed before it returns, so the
// caller's duk_throw jumps over none of them. Noexcept keeps C++ exceptions from unwinding through
// Duktape's C frames.
template <class Body>
int Heap::guarded(Body&& body) noexcept
{
    // Kept in a local because calls nest: native code of one heap may run script in another, and
    // afterwards the first must be active again.
    Heap* const outer = activeHeap;
    activeHeap = this;
    meter_->enterNative();
    int results = 1;
    try {
        const Value result = body();
        push(result);
    } catch (const ScriptError& e) {
        pushError(e);
        results = -1;
    } catch (const std::exception& e) {
        duk_push_error_object_raw(ctx_, DUK_ERR_ERROR, nullptr, 0, "%s", e.what());
        results = -1;
    } catch (...) {
        duk_push_error_object_raw(ctx_, DUK_ERR_ERROR, nullptr, 0, "%s", "unknown native error");
        results = -1;
    }
    meter_->leaveNative();
    activeHeap = outer;
    return results;
}

Heap* Heap::fromContext(duk_context* ctx)
{
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kHeapKey);
    Heap* heap = static_cast<Heap*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    // Native code works on the heap's main thread only.
    if (!heap || heap->ctx_ != ctx) (void)throwTypeError(ctx, "native code is not callable from here");
    return heap;
}

// The trampolines below run as duk C functions: they may throw into script only while no C++
// object with a destructor is alive, so C++ work happens inside `guarded`, which leaves its
// result or error on the stack, and the throw comes after.

duk_ret_t Heap::callNative(duk_context* ctx)
{
    Heap* heap = fromContext(ctx);
    // One C function serves all of them; the hidden pointer on the function being called tells
    // which std::function to run.
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kFnKey);
    const auto* fn = static_cast<const NativeFunction*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    if (!fn) return throwTypeError(ctx, "native function has been released");
    const int results = heap->guarded([heap, fn] { return (*fn)(heap->argsFromStack()); });
    return results < 0 ? duk_throw(ctx) : results;
}

duk_ret_t Heap::finalizeNative(duk_context* ctx)
{
    duk_get_prop_string(ctx, 0, kFnKey);
    const auto* fn = static_cast<const NativeFunction*>(duk_get_pointer(ctx, -1));
    duk_get_prop_string(ctx, 0, kHeapKey);
    Heap* heap = static_cast<Heap*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    // A finalized function can be brought back by another finalizer: make it inert first.
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kFnKey);
    // A revived function that is finalized again reads the null pointer stored above, so its entry
    // is erased once.
    if (fn && heap) heap->natives_.erase(fn);
    return 0;
}

duk_ret_t Heap::callMethod(duk_context* ctx) { return callMember(ctx, Access::Method); }
duk_ret_t Heap::callGetter(duk_context* ctx) { return callMember(ctx, Access::Get); }
duk_ret_t Heap::callSetter(duk_context* ctx) { return callMember(ctx, Access::Set); }

duk_ret_t Heap::callMember(duk_context* ctx, Access access)
{
    Heap* heap = fromContext(ctx);
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kMemberKey);
    const auto* member = static_cast<const ClassMember*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);

    bool isWrapper = false;
    ScriptObject* object = nullptr;
    duk_push_this(ctx);
    if (duk_is_object(ctx, -1)) {
        // The return value tells whether the key exists, which separates a value that was never a
        // wrapper from a wrapper whose object is gone.
        isWrapper = duk_get_prop_string(ctx, -1, kSlotKey);
        const duk_uint_t slot = duk_get_uint(ctx, -1);
        duk_get_prop_string(ctx, -2, kGenerationKey);
        const duk_uint_t generation = duk_get_uint(ctx, -1);
        duk_pop_2(ctx);
        if (isWrapper) object = HandleTable::instance().get(slot, generation);
    }
    duk_pop(ctx);

    if (!member) return throwTypeError(ctx, "member is not available");
    // Returning 0 makes a getter read as undefined and a setter do nothing, while a method called
    // on such a value throws a TypeError.
    if (!isWrapper) {
        // The prototype itself, or a value borrowing the accessor: there is no object to reach.
        if (access != Access::Method) return 0;
        return throwTypeError(ctx, "not a %s", member->owner->name().c_str());
    }
    if (!object) return throwTypeError(ctx, "object has been released");
    // Scripts can borrow a member with `call`, so the receiver's class is checked against the
    // member's owner before C++ code is handed the object.
    if (!object->classTable().isA(*member->owner))
        return throwTypeError(ctx, "not a %s", member->owner->name().c_str());

    int results = 0;
    switch (access) {
    case Access::Method:
        results = heap->guarded([heap, member, object] { return member->method(*object, heap->argsFromStack()); });
        break;
    case Access::Get: results = heap->guarded([member, object] { return member->getter(*object); }); break;
    case Access::Set:
        // The setter function is declared with one argument, so index 0 exists even when a script
        // calls it with none. The empty Value is the result that `guarded` pushes.
        results = heap->guarded([heap, member, object] {
            member->setter(*object, heap->valueAt(0));
            return Value();
        });
        break;
    }
    return results < 0 ? duk_throw(ctx) : results;
}

}  // namespace torvane::js
