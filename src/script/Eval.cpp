#include "script/Eval.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

#include "platform/codec/Zlib.hpp"
#include "platform/js/Heap.hpp"
#include "script/EvalBytecode.hpp"

namespace torvane {

Eval::Eval(js::Heap& heap) : heap_(&heap) {}

codec::Bytes Eval::compileText(std::string_view src) {
    if (heap_ == nullptr) throw std::logic_error("the script compiler was released");
    const js::Value program = heap_->compile(src, "program");
    return EvalBytecode::wrap(heap_->dump(program));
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
    const codec::Bytes bytes = compile(src);
    if (bytes.empty()) throw std::runtime_error("Error while loading: there is no script to run");
    // The cache holds only bytes `LoadBytes` checked or the compiler just wrapped.
    const js::Value program = heap_->load(EvalBytecode::unwrapChecked(bytes));
    program.callWith(heap_->global());
}

void Eval::checkSyntax(std::string_view src) {
    if (heap_ == nullptr) throw std::logic_error("the script compiler was released");
    heap_->compile(src, "check");
}

void Eval::LoadBytes(codec::ByteView bytes) {
    EvalBytecode::unwrap(bytes);
    bytes_.assign(bytes.begin(), bytes.end());
}

codec::Bytes Eval::GetBytes() { return compile(src_); }

codec::Bytes Eval::GetCompressedBytes() { return codec::Zlib::compress(GetBytes()); }

void Eval::ClearCache() { src_.reset(); }

void Eval::print(std::string_view text) { spdlog::debug("{}", text); }

void Eval::dispose() {
    heap_ = nullptr;
    src_.reset();
    bytes_.clear();
}

}  // namespace torvane
