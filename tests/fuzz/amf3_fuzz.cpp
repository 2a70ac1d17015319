// Any input either reads as a value or throws DecodeError; a value read must write and read
// again.
#include <cstdint>
#include <cstdlib>

#include "platform/codec/Amf3.hpp"
#include "platform/codec/DecodeError.hpp"

using namespace torvane::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AmfValue value;
    try {
        value = Amf3::read(ByteView(data, size));
    } catch (const DecodeError&) {
        return 0;
    }
    try {
        Amf3::read(Amf3::write(value));
    } catch (const DecodeError&) {
        std::abort();
    }
    return 0;
}
