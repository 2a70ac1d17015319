// Whatever a peer sends, the chunk reader gives whole messages or throws RtmpError, and holds
// no more than its limits allow. The first byte picks how the rest is split into feeds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/RtmpChunkReader.hpp"
#include "platform/net/RtmpError.hpp"

using namespace torvane::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t step = std::size_t{data[0]} + 1;
    const torvane::codec::ByteView bytes(data + 1, size - 1);
    // Small limits, so the fuzzer reaches them.
    const RtmpLimits limits{4096, 8, 16384};
    RtmpChunkReader reader(limits);
    std::vector<RtmpMessage> out;
    try {
        for (std::size_t i = 0; i < bytes.size(); i += step) {
            reader.feed(bytes.subspan(i, std::min(step, bytes.size() - i)), out);
            for (const RtmpMessage& m : out)
                if (m.payload.size() > limits.maxMessageSize) std::abort();
            out.clear();
            // A chunk not yet whole is at most one header and one chunk body.
            if (reader.bufferedBytes() > limits.maxBufferedBytes + reader.chunkSize() + 18 + step) std::abort();
        }
    } catch (const RtmpError&) {
    }
    return 0;
}
