// Any input either reads as a model or throws ImportError; nothing else escapes and nothing is
// read outside the input.
#include <cstdint>
#include <span>

#include "platform/scene3d/import/AwdReader.hpp"
#include "platform/scene3d/import/ImportError.hpp"

using namespace torvane::scene3d;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        AwdReader::read(std::span<const std::uint8_t>(data, size));
    } catch (const ImportError&) {
    }
    return 0;
}
