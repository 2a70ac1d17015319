// Any input either reads as a value or throws DecodeError; a value read must write (or be
// refused by the writer as beyond the format) and read again.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/codec/Amf3.hpp"
#include "platform/codec/DecodeError.hpp"

using namespace torvane::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AmfValue value;
    try {
        value = Amf3::read(ByteView(data, size));
    } catch (const DecodeError&) {
        return 0;
    }
    Bytes written;
    try {
        written = Amf3::write(value);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    try {
        Amf3::read(written);
    } catch (const DecodeError&) {
        std::abort();
    }
    return 0;
}
