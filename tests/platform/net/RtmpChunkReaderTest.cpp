/*
 * Feeds chunked byte streams to RtmpChunkReader and checks the messages that come out, or the
 * error it throws. Valid streams are mostly built by message() and cut by test::chunked();
 * compressed headers and malformed input are written out byte by byte. readAll() passes a stream
 * to one reader in pieces, and expectSame() compares the results field by field. A reader carries
 * chunk size, last headers and partial payloads from one feed to the next, so each stream under
 * test gets its own reader.
 */
#include "platform/net/RtmpChunkReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetTestSupport.hpp"
#include "platform/net/RtmpChunkWriter.hpp"
#include "platform/net/RtmpError.hpp"

namespace torvane::net {
namespace {

using codec::Bytes;

// Byte i is seed + 7 * i modulo 256, so seed 3 gives 3, 10, 17. Bytes 128 apart differ, which
// makes a swapped or repeated neighbouring chunk of the default size show up in the comparison.
Bytes payloadOf(std::size_t size, std::uint8_t seed = 1)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// The payload is seeded with the low byte of the chunk stream id, so messages on streams 3 and 4
// differ and a reader that mixes them up is caught.
RtmpMessage message(std::uint32_t csid, std::uint32_t timestamp, std::size_t size, std::uint8_t type = 20)
{
    RtmpMessage m;
    m.chunkStreamId = csid;
    m.timestamp = timestamp;
    m.type = type;
    m.streamId = 1;
    m.payload = payloadOf(size, static_cast<std::uint8_t>(csid));
    return m;
}

// One reader takes every piece, so its state has to survive a split at any point. `step` must not
// be 0, or the loop would not advance; the last piece is whatever remains.
std::vector<RtmpMessage> readAll(const Bytes& bytes, std::size_t step)
{
    RtmpChunkReader reader;
    std::vector<RtmpMessage> out;
    for (std::size_t i = 0; i < bytes.size(); i += step) {
        const std::size_t n = std::min(step, bytes.size() - i);
        reader.feed(codec::ByteView(bytes).subspan(i, n), out);
    }
    return out;
}

// Uses EXPECT so that one run shows every field that differs. Callers assert the message count
// first, because they index into the result.
void expectSame(const RtmpMessage& want, const RtmpMessage& got)
{
    EXPECT_EQ(want.chunkStreamId, got.chunkStreamId);
    EXPECT_EQ(want.timestamp, got.timestamp);
    EXPECT_EQ(want.type, got.type);
    EXPECT_EQ(want.streamId, got.streamId);
    EXPECT_EQ(want.payload, got.payload);
}

struct RoundTrip {
    const char* name;
    std::uint32_t csid;
    std::uint32_t timestamp;
    std::size_t size;
    std::uint32_t chunkSize;
};

class ChunkRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Whatever the split of the bytes, the reader gives back the message the writer cut.
TEST_P(ChunkRoundTrip, ReadsWhatTheWriterCutInAnySplit)
{
    const RoundTrip& c = GetParam();
    RtmpMessage m = message(c.csid, c.timestamp, c.size);
    Bytes bytes;
    // A reader starts at 128 bytes a chunk, so only another size has to be announced.
    if (c.chunkSize != 128) {
        // Announce the size first on the control stream, as a peer must.
        RtmpMessage size;
        size.chunkStreamId = 2;
        size.type = 1;
        // The size goes out as four bytes, highest first: 4096 becomes 0, 0, 0x10, 0.
        size.payload = {static_cast<std::uint8_t>(c.chunkSize >> 24), static_cast<std::uint8_t>(c.chunkSize >> 16),
                        static_cast<std::uint8_t>(c.chunkSize >> 8), static_cast<std::uint8_t>(c.chunkSize)};
        // The announcement itself is cut at the default size, since the new one applies only to
        // the chunks after it.
        bytes = test::chunked(size);
    }
    const Bytes body = test::chunked(m, c.chunkSize);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Step 1 breaks inside every header field, 7 breaks at shifting places, and the full size
    // hands over everything at once.
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
        const auto got = readAll(bytes, step);
        // A single message is expected even when a size was announced: the reader acts on that one
        // and does not pass it on.
        ASSERT_EQ(got.size(), 1u) << c.name << " step " << step;
        expectSame(m, got[0]);
    }
}

// The ids cover the three header forms: up to 63 in the first byte, 264 as 264 - 64 = 200 in one
// more byte, and 1320 or 65599 as the id minus 64 in two more. 0x1234567 does not fit the 24-bit
// timestamp field, and 0xFFFFFF is the marker for an extended one, so both need the extra four
// bytes. 129 bytes spill a single byte into a second chunk.
INSTANTIATE_TEST_SUITE_P(
    Forms, ChunkRoundTrip,
    testing::Values(RoundTrip{"OneByteHeader", 3, 1000, 300, 128}, RoundTrip{"TwoByteHeader", 64 + 200, 5, 129, 128},
                    RoundTrip{"ThreeByteHeader", 64 + 256 + 1000, 5, 500, 128},
                    RoundTrip{"LargestStreamId", 65599, 0, 10, 128},
                    RoundTrip{"ExtendedTimestampOnEveryChunk", 4, 0x1234567, 400, 128},
                    RoundTrip{"TimestampAtTheMarker", 4, 0xFFFFFF, 200, 128}, RoundTrip{"EmptyMessage", 3, 0, 0, 128},
                    RoundTrip{"BiggerChunkSize", 5, 9, 9000, 4096}, RoundTrip{"ChunkSizeOfOne", 5, 9, 40, 1}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// Compressed headers: type 1 keeps the stream id, type 2 the length and type too, type 3 all
// of it; their timestamps are deltas.
TEST(RtmpChunkReader, CompressedHeadersContinueTheStreamsLastHeader)
{
    // The top two bits of each chunk's first byte give the header type and the low six the chunk
    // stream: 0x03, 0x43, 0x83 and 0xC3 are types 0 to 3, all on stream 3.
    const Bytes bytes = {
        0x03, 0,   0,   100, 0,   0,   2,   20, 7,   0,   0,   0, 'a', 'b',  // type 0: t=100, len 2, stream 7
        0x43, 0,   0,   10,  0,   0,   3,   18, 'c', 'd', 'e',               // type 1: +10, len 3, type 18
        0x83, 0,   0,   5,   'f', 'g', 'h',                                  // type 2: +5, same length and type
        0xC3, 'i', 'j', 'k',                                                 // type 3: +5 again
    };
    const auto got = readAll(bytes, 1);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].timestamp, 100u);
    EXPECT_EQ(got[0].streamId, 7u);
    EXPECT_EQ(got[1].timestamp, 110u);
    EXPECT_EQ(got[1].type, 18);
    EXPECT_EQ(got[1].streamId, 7u);
    EXPECT_EQ(got[1].payload, (Bytes{'c', 'd', 'e'}));
    EXPECT_EQ(got[2].timestamp, 115u);
    EXPECT_EQ(got[2].payload, (Bytes{'f', 'g', 'h'}));
    EXPECT_EQ(got[3].timestamp, 120u);
    EXPECT_EQ(got[3].payload, (Bytes{'i', 'j', 'k'}));
}

// A peer may open a chunk stream with a compressed header (librtmp sends its first
// acknowledgement with type 1 on stream 2): the fields left out are zero, and later chunks
// continue from there.
struct FirstChunk {
    const char* name;
    Bytes bytes;
    // In the order in which the messages are completed.
    std::vector<RtmpMessage> want;
};

class CompressedFirstChunk : public testing::TestWithParam<FirstChunk> {};

TEST_P(CompressedFirstChunk, TakesTheOmittedFieldsAsZero)
{
    const FirstChunk& c = GetParam();
    for (std::size_t step : {std::size_t{1}, c.bytes.size()}) {
        const auto got = readAll(c.bytes, step);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) expectSame(c.want[i], got[i]);
    }
}

// The stream id is 0 because header types 1 to 3 do not carry one and no earlier chunk has set it.
RtmpMessage expected(std::uint32_t csid, std::uint32_t timestamp, std::uint8_t type, Bytes payload)
{
    RtmpMessage m;
    m.chunkStreamId = csid;
    m.timestamp = timestamp;
    m.type = type;
    m.streamId = 0;
    m.payload = std::move(payload);
    return m;
}

// Timestamps count up from 0. In the second case the type-3 chunk repeats the delta 7, so the
// messages are at 7 and 14. In the third, 0x85 is type 2 on stream 5 with no length known, so its
// header alone completes an empty message at 4; the type-1 chunk then adds 1 and names two bytes.
INSTANTIATE_TEST_SUITE_P(Forms, CompressedFirstChunk,
                         testing::Values(FirstChunk{"AcknowledgementOfTypeOne",
                                                    {0x42, 0, 0, 9, 0, 0, 4, 3, 0, 0, 0x20, 0},
                                                    {expected(2, 9, 3, {0, 0, 0x20, 0})}},
                                         FirstChunk{"TypeOneThenItsContinuation",
                                                    {0x44, 0, 0, 7, 0, 0, 3, 20, 'a', 'b', 'c', 0xC4, 'd', 'e', 'f'},
                                                    {expected(4, 7, 20, {'a', 'b', 'c'}),
                                                     expected(4, 14, 20, {'d', 'e', 'f'})}},
                                         FirstChunk{"TypeTwoIsAnEmptyMessageUntilTypeOneNamesALength",
                                                    {0x85, 0, 0, 4, 0x45, 0, 0, 1, 0, 0, 2, 18, 'x', 'y'},
                                                    {expected(5, 4, 0, {}), expected(5, 5, 18, {'x', 'y'})}}),
                         [](const testing::TestParamInfo<FirstChunk>& info) { return std::string(info.param.name); });

TEST(RtmpChunkReader, InterleavedChunkStreamsEachCompleteTheirOwnMessage)
{
    const RtmpMessage a = message(3, 1, 200);
    const RtmpMessage b = message(4, 2, 150);
    const Bytes ca = test::chunked(a);
    const Bytes cb = test::chunked(b);
    // a's first chunk (12 + 128), b's first chunk (12 + 128), then the rest of each.
    Bytes bytes(ca.begin(), ca.begin() + 140);
    bytes.insert(bytes.end(), cb.begin(), cb.begin() + 140);
    bytes.insert(bytes.end(), ca.begin() + 140, ca.end());
    bytes.insert(bytes.end(), cb.begin() + 140, cb.end());
    // Pieces of 13 bytes do not line up with the cuts at 140. Message a comes out first because
    // its remaining 72 bytes precede b's remaining 22.
    const auto got = readAll(bytes, 13);
    ASSERT_EQ(got.size(), 2u);
    expectSame(a, got[0]);
    expectSame(b, got[1]);
}

TEST(RtmpChunkReader, AbortDropsThePartialMessage)
{
    const RtmpMessage a = message(3, 1, 200);
    const Bytes ca = test::chunked(a);
    Bytes bytes(ca.begin(), ca.begin() + 140);
    // Message type 2 on the control stream, with chunk stream 3 as its payload. Were the partial
    // message kept, b's full header on stream 3 would arrive mid-message and be refused.
    const Bytes abort = {0x02, 0, 0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 3};
    bytes.insert(bytes.end(), abort.begin(), abort.end());
    const RtmpMessage b = message(3, 5, 10);
    const Bytes cb = test::chunked(b);
    bytes.insert(bytes.end(), cb.begin(), cb.end());
    RtmpChunkReader reader;
    std::vector<RtmpMessage> got;
    reader.feed(bytes, got);
    ASSERT_EQ(got.size(), 1u);
    expectSame(b, got[0]);
    // The 128 dropped bytes must leave the count too, as it is held against the budget for partial
    // messages.
    EXPECT_EQ(reader.bufferedBytes(), 0u);
}

TEST(RtmpChunkReader, TruncatedChunkWaitsForTheRestWithoutAMessage)
{
    const RtmpMessage m = message(3, 1, 300);
    const Bytes bytes = test::chunked(m);
    // The cuts fall after the first header byte, inside the header, right after it, inside the
    // payload and before the very last byte.
    for (std::size_t cut : {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{100}, bytes.size() - 1}) {
        RtmpChunkReader reader;
        std::vector<RtmpMessage> got;
        reader.feed(codec::ByteView(bytes).first(cut), got);
        EXPECT_TRUE(got.empty()) << "cut at " << cut;
        reader.feed(codec::ByteView(bytes).subspan(cut), got);
        ASSERT_EQ(got.size(), 1u) << "cut at " << cut;
        expectSame(m, got[0]);
        EXPECT_EQ(reader.bufferedBytes(), 0u);
    }
}

struct Hostile {
    const char* name;
    Bytes bytes;
    const char* says;  // a part of the error text
};

class HostileChunks : public testing::TestWithParam<Hostile> {};

TEST_P(HostileChunks, ThrowAClearError)
{
    const Hostile& c = GetParam();
    // Small limits let short inputs reach them: 1000 bytes a message, 5 chunk streams and 3000
    // bytes of partial messages.
    RtmpChunkReader reader(RtmpLimits{1000, 5, 3000});
    std::vector<RtmpMessage> out;
    try {
        reader.feed(c.bytes, out);
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // the reader threw.
        FAIL() << c.name << " was accepted";
    } catch (const RtmpError& e) {
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
}

// Each stream carries a complete one-byte message, so the limit is on streams opened, not on
// unfinished messages. Ids start at 3; with 6 streams the last one passes the limit of 5.
Bytes manyStreams(int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const Bytes header = {static_cast<std::uint8_t>(3 + i), 0, 0, 0, 0, 0, 1, 20, 0, 0, 0, 0, 'x'};
        out.insert(out.end(), header.begin(), header.end());
    }
    return out;
}

Bytes bufferFlood()
{
    // Three streams each hold 900 bytes of a 1000-byte message: 2700 of a 3000 budget, then
    // a fourth pushes past it.
    Bytes out = {0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0x03, 0x84};  // chunk size 900
    for (int i = 0; i < 4; ++i) {
        // The length 0x03E8 is 1000, exactly the message cap, and 900 bytes follow, so no message
        // completes. Together with stream 2 there are five chunk streams, which the limit allows,
        // so the budget is what gets exceeded.
        const Bytes header = {static_cast<std::uint8_t>(3 + i), 0, 0, 0, 0, 0x03, 0xE8, 20, 0, 0, 0, 0};
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), 900, 'x');
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileChunks,
    testing::Values(Hostile{"ContinuationOfNothing", {0xC3, 1, 2, 3}, "continues no message"},
                    Hostile{"MessageOverTheCap", {0x03, 0, 0, 0, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 0}, "exceeds the cap"},
                    Hostile{"ChunkSizeZero", {0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "chunk size 0"},
                    Hostile{
                        "ChunkSizeWithHighBit", {0x02, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0x80, 0, 0, 1}, "chunk size"},
                    Hostile{"ChunkSizeOfTwoBytes", {0x02, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 1}, "not 4"},
                    Hostile{"NewHeaderMidMessage",
                            [] {
                                // Announces 0x0100 = 256 bytes but gets 128, so the next full
                                // header on stream 3 arrives halfway through the message.
                                Bytes b = {0x03, 0, 0, 0, 0, 0x01, 0x00, 20, 0, 0, 0, 0};
                                b.insert(b.end(), 128, 'x');
                                const Bytes again = {0x03, 0, 0, 0, 0, 0, 1, 20, 0, 0, 0, 0, 'y'};
                                b.insert(b.end(), again.begin(), again.end());
                                return b;
                            }(),
                            "before the last one is complete"},
                    Hostile{"TooManyChunkStreams", manyStreams(6), "chunk streams"},
                    Hostile{"PartialMessagesOverBudget", bufferFlood(), "partial messages exceed"}),
    [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvane::net
