// Any input either reads as values or throws DecodeError; values read must write (or be
// refused by the writer as beyond the format) and read again.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/codec/Amf0.hpp"
#include "platform/codec/DecodeError.hpp"

using namespace torvane::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<AmfValue> values;
    try {
        values = Amf0::readAll(ByteView(data, size));
    } catch (const DecodeError&) {
        return 0;
    }
    Bytes written;
    try {
        written = Amf0::writeAll(values);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    try {
        Amf0::readAll(written);
    } catch (const DecodeError&) {
        std::abort();
    }
    return 0;
}
