#include "script/Eval.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"
#include "script/PackageScript.hpp"

namespace torvane {

Eval::Eval(js::Heap& heap) : heap_(&heap) {}

codec::Bytes Eval::compileText(std::string_view src) {
    if (heap_ == nullptr) throw std::logic_error("the script compiler was released");
    const js::Value program = heap_->compile(src, "program");
    return heap_->dump(program);
}

codec::Bytes Eval::compile(std::optional<std::string_view> src, bool force) {
    if (!src) {
        if (!force || !src_) return bytes_;
        src = *src_;
    } else if (!force && src_ && *src_ == *src) {
        return bytes_;
    }
    codec::Bytes fresh = compileText(*src);
    // Copy the text before replacing it: `src` may view the cached text itself.
    src_ = std::string(*src);
    bytes_ = fresh;
    ++compiles_;
    return fresh;
}

void Eval::run(std::optional<std::string_view> src) {
    compile(src);
    if (bytes_.empty()) throw std::runtime_error("Error while loading: there is no script to run");
    // The cache holds only what this heap's compiler made.
    const js::Value program = heap_->load(bytes_);
    program.callWith(heap_->global());
}

void Eval::checkSyntax(std::string_view src) {
    if (heap_ == nullptr) throw std::logic_error("the script compiler was released");
    heap_->compile(src, "check");
}

std::string Eval::LoadProgram(codec::ByteView packaged) {
    const std::string_view text = PackageScript::unwrap(packaged);
    try {
        compile(text);
    } catch (const js::ScriptError& error) {
        spdlog::warn("the package program does not compile: {}", error.what());
        throw std::runtime_error("Error while loading: The package program does not compile (" + error.name() +
                                 (error.line() > 0 ? " at line " + std::to_string(error.line()) : std::string()) + ")");
    }
    return std::string(text);
}

codec::Bytes Eval::GetBytes() {
    if (!src_) return {};
    return PackageScript::wrap(*src_);
}

codec::Bytes Eval::GetCompressedBytes() { return codec::Zlib::compress(GetBytes()); }

void Eval::ClearCache() { src_.reset(); }

void Eval::print(std::string_view text) { spdlog::debug("{}", text); }

void Eval::dispose() {
    heap_ = nullptr;
    src_.reset();
    bytes_.clear();
}

}  // namespace torvane
