#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codec/Bytes.hpp"
#include "platform/js/Value.hpp"

namespace torvane {

namespace js {
class Heap;
}

// The engine's one gateway to the script compiler. Packages carry the program as text
// (PackageScript); the player compiles it when it reads the package and keeps what it compiled
// in a one-entry cache (the last compiled text and its program), so a restart runs it again
// without compiling and a text compiled twice in a row compiles once. Bytecode never comes
// from outside: the player runs only what its own compiler made in this run.
class Eval {
public:
    explicit Eval(js::Heap& heap);
    Eval(const Eval&) = delete;
    Eval& operator=(const Eval&) = delete;

    // Compiles `src` when it differs from the cached text or `force` is set, caching both; else
    // (or without a text) the cached program. Answers the program's bytecode. A compiler error
    // propagates as js::ScriptError and leaves the cache as it was, so it raises again at every
    // compile.
    codec::Bytes compile(std::optional<std::string_view> src = std::nullopt, bool force = false);
    // Compiles `src` as `compile` does, then runs the program's top level once, `this` being the
    // global object. Errors of the program's top level reach the caller.
    void run(std::optional<std::string_view> src = std::nullopt);
    // Compiles `src` only to learn whether it compiles (throws the compiler's error if not);
    // the cache stays untouched.
    void checkSyntax(std::string_view src);

    // The program of a package (PackageScript form): checks its header and compiles its text
    // into the cache, answering the text. A damaged program or one that does not compile is
    // refused ("Error while loading: <reason>") and the cache stays as it was.
    std::string LoadProgram(codec::ByteView packaged);
    // The cached text in package form, as the package writer stores it.
    codec::Bytes GetBytes();
    codec::Bytes GetCompressedBytes();
    void ClearCache();

    // Compiler diagnostics and script traces go to the debug log.
    void print(std::string_view text);
    void dispose();

    const std::optional<std::string>& cachedSource() const { return src_; }
    // Texts compiled into the cache so far; the cache's hits leave it unchanged.
    std::uint64_t compileCount() const { return compiles_; }

private:
    // The cached program, compiled first when `src` asks for it.
    const js::Value& prepare(std::optional<std::string_view> src, bool force);

    js::Heap* heap_;
    std::optional<std::string> src_;
    js::Value program_;
    std::uint64_t compiles_ = 0;
};

}  // namespace torvane
