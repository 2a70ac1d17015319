/*
 * Compiles program text and keeps the last text with its program. compile, run and LoadProgram all
 * go through prepare, which decides between the cache and a new compile, while checkSyntax goes
 * straight to the heap. After dispose, each of these that reaches the compiler throws logic_error.
 */
#include "script/Eval.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/PackageScript.hpp"

namespace torvane {

Eval::Eval(js::Heap& heap) : heap_(&heap) {}

const js::Value& Eval::prepare(std::optional<std::string_view> src, bool force)
{
    if (heap_ == nullptr) throw std::logic_error("the script compiler was released");
    // Without a text the cached program is the answer, unless force is set and a cached text
    // exists to compile again.
    if (!src) {
        if (!force || !src_) return program_;
        src = *src_;
    } else if (!force && src_ && *src_ == *src) {
        return program_;
    }
    // Compiling comes before any cache field changes, so an exception here leaves text, program
    // and count as they were.
    js::Value fresh = heap_->compile(*src, "program");
    // Copy the text before replacing it: `src` may view the cached text itself.
    src_ = std::string(*src);
    program_ = std::move(fresh);
    ++compiles_;
    return program_;
}

codec::Bytes Eval::compile(std::optional<std::string_view> src, bool force)
{
    const js::Value& program = prepare(src, force);
    // When the program value is not an object there is nothing to dump, and the result is empty.
    return program.isObject() ? heap_->dump(program) : codec::Bytes();
}

void Eval::run(std::optional<std::string_view> src)
{
    const js::Value& program = prepare(src, false);
    if (!program.isObject()) throw std::runtime_error("Error while loading: there is no script to run");
    // A copy: the program may compile another text into the cache while it runs.
    const js::Value running = program;
    running.callWith(heap_->global());
}

void Eval::checkSyntax(std::string_view src)
{
    if (heap_ == nullptr) throw std::logic_error("the script compiler was released");
    heap_->compile(src, "check");
}

std::string Eval::LoadProgram(codec::ByteView packaged)
{
    // The text is a view into the packaged bytes, which must stay alive until it is copied into
    // the returned string.
    const std::string_view text = PackageScript::unwrap(packaged);
    try {
        prepare(text, false);
    } catch (const js::ScriptError& error) {
        spdlog::warn("the package program does not compile: {}", error.what());
        throw std::runtime_error("Error while loading: The package program does not compile (" + error.name() +
                                 (error.line() > 0 ? " at line " + std::to_string(error.line()) : std::string()) + ")");
    }
    return std::string(text);
}

codec::Bytes Eval::GetBytes()
{
    if (!src_) return {};
    return PackageScript::wrap(*src_);
}

codec::Bytes Eval::GetCompressedBytes() { return codec::Zlib::compress(GetBytes()); }

// Drops only the text. The program stays and still answers calls without a text, while the next
// call with a text compiles even if it is the same one.
void Eval::ClearCache() { src_.reset(); }

void Eval::print(std::string_view text) { spdlog::debug("{}", text); }

void Eval::dispose()
{
    heap_ = nullptr;
    src_.reset();
    program_ = js::Value();
}

}  // namespace torvane
