/*
 * Compresses and inflates zlib streams held wholly in memory. Both directions loop over zlib with
 * input and output windows no larger than its counters can hold, refilling them as they run out.
 * Compression sizes its output once, while inflation grows its buffer up to a cap; the two public
 * inflate functions differ only in buffer type and first size guess.
 */
#include "platform/codec/Zlib.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/codec/DecodeError.hpp"

namespace torvane::codec {
namespace {

// zlib counts in uInt; feed large inputs in slices of at most this.
constexpr std::size_t kSlice = std::numeric_limits<uInt>::max();

std::string zlibMessage(const z_stream& z, int code)
{
    // zlib may leave msg null, so the numeric code stands in for it.
    return z.msg ? std::string(z.msg) : "code " + std::to_string(code);
}

}  // namespace

Bytes Zlib::compress(ByteView bytes, int level)
{
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw std::runtime_error("zlib: deflateInit failed");
    // deflateBound gives the worst case for this level and size, which is why the loop below has
    // no step that grows the buffer.
    Bytes out(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.next_out = out.data();
    std::size_t inLeft = bytes.size();
    std::size_t outLeft = out.size();
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            z.avail_in = static_cast<uInt>(std::min(inLeft, kSlice));
            inLeft -= z.avail_in;
        }
        if (z.avail_out == 0) {
            z.avail_out = static_cast<uInt>(std::min(outLeft, kSlice));
            outLeft -= z.avail_out;
        }
        // inLeft reaches 0 once the last slice has been handed over, and from then on each call
        // asks zlib to finish. Empty input finishes from the first call and still gives a valid
        // stream.
        rc = deflate(&z, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR only means that no progress was possible with the current windows, so it
        // does not end the loop.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&z);
            throw std::runtime_error("zlib: deflate failed: " + zlibMessage(z, rc));
        }
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

namespace {

// Grows `out` from `first` bytes, doubling, but never past the cap (+1 byte, so that a stream
// exactly at the cap still ends and one past it is caught).
template <class Out>
Out inflateInto(ByteView bytes, std::size_t maxBytes, std::size_t first)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::runtime_error("zlib: inflateInit failed");
    // Releases zlib's state on every way out, including the throws below and a failed resize.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};

    Out out;
    std::size_t inLeft = bytes.size();
    std::size_t produced = 0;
    z.next_in = const_cast<Bytef*>(bytes.data());
    // If maxBytes is the largest size_t, adding 1 wraps to 0, so the cap itself is used.
    std::size_t limit = maxBytes + 1 > maxBytes ? maxBytes + 1 : maxBytes;
    // The floor of 4096 gives doubling something to start from when the input is tiny or empty.
    // With maxBytes 10000 and first 400 the sizes run 4096, 8192, 10001.
    out.resize(std::min(limit, std::max<std::size_t>(first, 4096)));
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = static_cast<uInt>(std::min(inLeft, kSlice));
            inLeft -= z.avail_in;
        }
        if (produced == out.size()) {
            if (out.size() >= limit)
                throw DecodeError("zlib: inflated size exceeds the limit of " + std::to_string(maxBytes) + " bytes");
            out.resize(std::min(limit, out.size() * 2));
        }
        // Set afresh on each pass, because the resize may have moved the buffer.
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(std::min(out.size() - produced, kSlice));
        uInt before = z.avail_out;
        int rc = ::inflate(&z, Z_NO_FLUSH);
        produced += before - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT) throw DecodeError("zlib: stream needs a preset dictionary");
        if (rc == Z_DATA_ERROR) throw DecodeError("zlib: damaged stream: " + zlibMessage(z, rc));
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        // There is always output room at this point, so a stall with no input left means that the
        // stream was cut short.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && inLeft == 0)
            throw DecodeError("zlib: truncated stream after " + std::to_string(bytes.size()) + " bytes");
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw DecodeError("zlib: " + zlibMessage(z, rc));
    }
    // Catches a stream that ends exactly on the spare byte, which the check in the loop does not
    // see.
    if (produced > maxBytes)
        throw DecodeError("zlib: inflated size exceeds the limit of " + std::to_string(maxBytes) + " bytes");
    // Unread input can sit in the current slice or in slices not yet handed over, so both are
    // counted.
    if (z.avail_in != 0 || inLeft != 0)
        throw DecodeError("zlib: " + std::to_string(z.avail_in + inLeft) + " bytes after the end of the stream");
    out.resize(produced);
    return out;
}

}  // namespace

Bytes Zlib::inflate(ByteView bytes, std::size_t maxBytes)
{
    return inflateInto<Bytes>(bytes, maxBytes, bytes.size() * 4);
}

RawBytes Zlib::inflateRaw(ByteView bytes, std::size_t maxBytes)
{
    // Packages inflate to three to six times their size: one buffer of eight times holds them,
    // and the pages it does not fill are never touched.
    return inflateInto<RawBytes>(bytes, maxBytes, bytes.size() * 8);
}

}  // namespace torvane::codec
