/*
 * Checks the AMF0 reader and writer against each other and against bytes written out by hand.
 * Values go through Amf0::write and back through Amf0::read, which accepts exactly one value,
 * while Amf0::readAll splits a stream into several. Values that AMF0 cannot express travel behind
 * the marker 0x11 as AMF3, so references, nesting depth and errors are tested across that switch
 * too. Damaged input has to end in a DecodeError.
 */
#include "platform/codec/Amf0.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/codec/Amf0Reader.hpp"
#include "platform/codec/Amf0Writer.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/codec/HexBytes.hpp"

using namespace torvane::codec;
using torvane::codec::test::hex;

namespace {

// sealedNames stays empty here, which matters to the writer: an object with sealed members would
// go out as AMF3 instead.
AmfObject object(std::string className, std::vector<std::pair<std::string, AmfValue>> members)
{
    AmfObject o;
    o.className = std::move(className);
    o.members = std::move(members);
    return o;
}

// Gives the message of the DecodeError, or an empty text if the bytes were accepted. Searching an
// empty text for an expected message fails, so wrongly accepted input shows up as a failed test.
// Other exceptions pass through.
std::string decodeErrorOf(const Bytes& bytes)
{
    try {
        Amf0::readAll(bytes);
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Amf0, EveryTypeReadsBackEqualToWhatWasWritten)
{
    AmfArray strict;
    // An array with just dense values can use the strict array form, while one with named values
    // needs the ECMA form, so both are in the list.
    strict.dense = {1.0, "a", AmfValue::null()};
    AmfArray ecma;
    ecma.associative = {{"level", 3.0}, {"name", "x"}};
    // The 70000-byte text is longer than the 65535 a 16-bit length can hold, which forces the long
    // string form.
    const std::vector<AmfValue> values = {
        AmfValue(),
        AmfValue::null(),
        true,
        false,
        -12.5,
        "",
        "caf\xC3\xA9",
        std::string(70000, 'L'),  // long string
        object("", {{"a", 1.0}, {"nested", object("", {{"b", false}})}}),
        object("com.game.Score", {{"points", 99.0}}),
        strict,
        ecma,
        AmfArray{},
        AmfValue::date(1234567890123.0),
        AmfValue::xmlDoc("<x/>"),
        AmfValue::byteArray({1, 2, 3}),  // through the AMF3 switch
        AmfValue::xml("<y/>"),           // through the AMF3 switch
    };
    for (const AmfValue& v : values) {
        AmfValue back = Amf0::read(Amf0::write(v));
        EXPECT_TRUE(back == v) << AmfValue::typeName(v.type());
    }
}

TEST(Amf0, IntegersGoOutAsNumbersAndMixedArraysAsEcmaArrays)
{
    // AMF0 has no integer type, so 7 is sent as the big-endian double 40 1C 00 00 00 00 00 00, and
    // it would read back as a double.
    EXPECT_EQ(Amf0::write(7), hex("00 40 1C 00 00 00 00 00 00"));
    AmfArray mixed;
    mixed.dense = {true};
    mixed.associative = {{"k", AmfValue::null()}};
    // The count 2 covers one dense and one named value. The dense value gets its index as a text
    // key, '0', and comes first. An empty key followed by 09 ends the list.
    EXPECT_EQ(Amf0::write(mixed), hex("08 00 00 00 02  00 01 '0' 01 01  00 01 'k' 05  00 00 09"));
}

TEST(Amf0, ReadsAConnectCommand)
{
    Bytes bytes =
        hex("02 00 07 'connect'"
            "00 3F F0 00 00 00 00 00 00"
            "03 00 03 'app' 02 00 04 'live'"
            "   00 0E 'objectEncoding' 00 40 08 00 00 00 00 00 00"
            "   00 00 09");
    // The stream has no count of its own, so readAll goes on until the bytes run out: a string,
    // the number 1 (3F F0...), and an object whose last member is 3 (40 08...).
    std::vector<AmfValue> values = Amf0::readAll(bytes);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].asString(), "connect");
    EXPECT_EQ(values[1].asNumber(), 1.0);
    const AmfObject& command = values[2].asObject();
    EXPECT_EQ(command.get("app")->asString(), "live");
    EXPECT_EQ(command.get("objectEncoding")->asNumber(), 3.0);
}

TEST(Amf0, ReferencesReadAsTheSameNodeAndTheWriterSendsThem)
{
    Bytes bytes =
        hex("0A 00 00 00 02"                                    // strict array (object 0) of 2
            "03 00 01 'a' 00 3F F0 00 00 00 00 00 00 00 00 09"  // object 1 {a: 1}
            "07 00 01");                                        // reference to object 1
    AmfValue v = Amf0::read(bytes);
    const auto& dense = v.asArray().dense;
    ASSERT_EQ(dense.size(), 2u);
    // Comparing nodes tests identity, not equal content: a reference must give the same object,
    // not a copy. Writing the value again yields the same bytes, so writer and reader number
    // objects alike, from 0 in the order they begin.
    EXPECT_EQ(dense[0].node(), dense[1].node());
    EXPECT_EQ(Amf0::write(v), bytes);
}

TEST(Amf0, SwitchesToAmf3ForOneValue)
{
    // After 11 comes an AMF3 object with the member a = 5, ended by 01. The next byte, 02, is an
    // AMF0 string marker again, so the switch holds for one value. asInt works because AMF3 does
    // have integers.
    std::vector<AmfValue> values = Amf0::readAll(hex("11 0A 0B 01 03 'a' 04 05 01  02 00 02 'ok'"));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].asObject().get("a")->asInt(), 5);
    EXPECT_EQ(values[1].asString(), "ok");

    Amf0Writer writer;
    // writeAmf3 asks for the switch openly. This object has no sealed members, so nothing about it
    // forces AMF3.
    writer.writeAmf3(object("", {{"a", 5}}));
    writer.write("ok");
    EXPECT_EQ(writer.data(), hex("11 0A 0B 01 03 'a' 04 05 01  02 00 02 'ok'"));
}

TEST(Amf0, ObjectWithSealedMembersTravelsAsAmf3)
{
    AmfObject sealed;
    sealed.className = "P";
    // AMF0 has no place to say which members are sealed, so the writer picks AMF3 by itself and
    // the first byte is 0x11.
    sealed.sealedNames = {"x"};
    sealed.members = {{"x", 1}};
    sealed.dynamic = false;
    Bytes bytes = Amf0::write(sealed);
    EXPECT_EQ(bytes.front(), 0x11);
    EXPECT_TRUE(Amf0::read(bytes) == AmfValue(sealed));
}

TEST(Amf0, TypedObjectKeepsItsClassName)
{
    AmfValue v = Amf0::read(hex("10 00 01 'P' 00 01 'x' 01 01 00 00 09"));
    EXPECT_EQ(v.asObject().className, "P");
    EXPECT_TRUE(v.asObject().get("x")->asBool());
}

TEST(Amf0, MalformedInputGivesAClearDecodeError)
{
    // The counts of FF FF FF FF claim 4294967295 bytes or elements with a few bytes left, and must
    // be refused by comparing them with the input. "07 00 00" points at object 0 when none has
    // begun. In the self-containing case object 0 exists but is still open, hence the different
    // message.
    struct Case {
        const char* name;
        const char* bytes;
        const char* message;
    } cases[] = {
        {"truncated number", "00 3F F0", "unexpected end"},
        {"string longer than input", "02 00 10 'abc'", "runs past the end"},
        {"long string longer than input", "0C FF FF FF FF 'abc'", "runs past the end"},
        {"strict array count beyond input", "0A FF FF FF FF 05", "runs past the end"},
        {"reference out of range", "07 00 00", "reference 0 out of range"},
        {"object containing itself", "03 00 01 'a' 07 00 00 00 00 09", "cyclic reference"},
        {"empty key without end", "03 00 00 05", "empty key without object end"},
        {"object end alone", "09", "object end outside an object"},
        {"movie clip", "04", "unsupported type marker 0x04"},
        {"unknown marker", "20", "unsupported type marker 0x20"},
        {"unterminated object", "03 00 01 'a' 05", "unexpected end"},
        {"bad AMF3 after the switch", "11 06 00", "AMF3: string reference 0 out of range"},
    };
    for (const Case& c : cases) {
        std::string message = decodeErrorOf(hex(c.bytes));
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": got \"" << message << "\"";
    }
    // These are two valid nulls, which readAll would accept. read takes one value and must refuse
    // the rest, so this case stands outside the table.
    EXPECT_THROW(Amf0::read(hex("05 05")), DecodeError) << "trailing bytes";
}

TEST(Amf0, EveryTruncationOfAValidStreamIsADecodeError)
{
    AmfArray list;
    list.dense = {object("T", {{"d", AmfValue::date(3)}, {"b", AmfValue::byteArray({4, 5})}}), "s", 8.0};
    list.associative = {{"x", AmfValue::xmlDoc("<a/>")}};
    Bytes full = Amf0::write(list);
    // The full length is left out, since that is the one valid input. The list has named values
    // and so closes with an end marker, which means no shorter prefix is complete.
    for (std::size_t n = 0; n < full.size(); ++n) {
        Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Amf0::read(prefix), DecodeError) << "prefix of " << n << " bytes";
    }
}

TEST(Amf0, NestingBeyondTheLimitIsRefusedAlsoAcrossTheSwitch)
{
    // Builds one-element arrays inside each other: AMF0 strict arrays, the switch byte, then AMF3
    // arrays (09, 03 for one dense value, 01 for no named ones), with a null in the middle.
    auto nested = [](std::size_t amf0Depth, std::size_t amf3Depth) {
        Bytes b;
        for (std::size_t i = 0; i < amf0Depth; ++i) b.insert(b.end(), {0x0A, 0, 0, 0, 1});
        b.push_back(0x11);
        for (std::size_t i = 0; i < amf3Depth; ++i) b.insert(b.end(), {0x09, 0x03, 0x01});
        b.push_back(0x01);
        return b;
    };
    // 200 + 56 = 256 levels are allowed and 200 + 57 are not, so the AMF3 part has to start from
    // the depth already reached. Starting again at zero would accept both.
    EXPECT_NO_THROW(Amf0::read(nested(200, 56)));
    EXPECT_NE(decodeErrorOf(nested(200, 57)).find("nesting deeper than 256"), std::string::npos);
    EXPECT_NE(decodeErrorOf(nested(257, 0)).find("nesting deeper than 256"), std::string::npos);
}
