// Any input either inflates within the cap or throws DecodeError.
#include <cstdint>

#include "platform/codec/DecodeError.hpp"
#include "platform/codec/Zlib.hpp"

using namespace torvane::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        Zlib::inflate(ByteView(data, size), std::size_t{1} << 20);
    } catch (const DecodeError&) {
    }
    return 0;
}
