/*
 * Checks the AMF3 reader and writer by round trips, by hand-written bytes and by input that must
 * be refused. Much of it concerns the tables for strings, objects and traits, which let a repeated
 * item travel as a short index and which reader and writer must fill in the same order. Amf3::read
 * and Amf3::write handle one value, while Amf3Reader and Amf3Writer keep their tables across
 * several. The limits on depth and copied bytes are tested just below and above their edge.
 */
#include "platform/codec/Amf3.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/codec/Amf3Reader.hpp"
#include "platform/codec/Amf3Writer.hpp"
#include "platform/codec/AmfMarker.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/codec/HexBytes.hpp"

using namespace torvane::codec;
using torvane::codec::test::hex;

namespace {

// Leaves the class name and sealed names empty, so the members travel as dynamic name and value
// pairs, with 0B as the traits byte.
AmfObject anonymous(std::vector<std::pair<std::string, AmfValue>> members)
{
    AmfObject o;
    o.members = std::move(members);
    return o;
}

// Returns an empty text when the input is accepted, which then fails the search for a message. The
// limits can be tightened by a caller to reach a bound with little input.
std::string decodeErrorOf(const Bytes& bytes, AmfLimits limits = {})
{
    try {
        Amf3::read(bytes, limits);
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Amf3, EveryTypeReadsBackEqualToWhatWasWritten)
{
    AmfArray mixed;
    mixed.dense = {1, "two", 3.5};
    mixed.associative = {{"b", true}, {"a", AmfValue::null()}};

    AmfObject typed;
    typed.className = "com.game.Point";
    // The two sealed members come first, in the order of their names, and "extra" is carried as a
    // dynamic member after them.
    typed.sealedNames = {"x", "y"};
    typed.members = {{"x", 10}, {"y", -2.25}, {"extra", "dyn"}};
    typed.dynamic = true;

    AmfObject sealedOnly;
    sealedOnly.className = "Flag";
    sealedOnly.sealedNames = {"on"};
    sealedOnly.members = {{"on", false}};
    sealedOnly.dynamic = false;

    // The numbers sit on edges of the encoding: 127 is the last integer to fit one byte, 128 the
    // first to need two, and the two constants are the ends of the integer range. The 300-byte
    // array has the length header 300 * 2 + 1 = 601, which needs two bytes as well.
    const std::vector<AmfValue> values = {
        AmfValue(),
        AmfValue::null(),
        false,
        true,
        0,
        127,
        128,
        -1,
        kAmf3IntMax,
        kAmf3IntMin,
        3.141592653589793,
        -0.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        "",
        "h\xC3\xA9llo",
        std::string(20000, 'z'),
        AmfValue::xmlDoc("<doc a=\"1\"/>"),
        AmfValue::date(1700000000123.0),
        AmfArray{},
        mixed,
        anonymous({{"data", AmfValue::byteArray({0, 1, 2, 255})}, {"assets", AmfValue::xml("<Plintor guid=\"G\"/>")}}),
        typed,
        sealedOnly,
        AmfValue::xml(""),
        AmfValue::byteArray({}),
        AmfValue::byteArray(Bytes(300, 7)),
    };
    for (const AmfValue& v : values) {
        Bytes bytes = Amf3::write(v);
        AmfValue back = Amf3::read(bytes);
        EXPECT_EQ(back.type(), v.type()) << AmfValue::typeName(v.type());
        // For the NaN entry this holds only if AmfValue compares two NaNs as equal, which a plain
        // comparison of doubles does not.
        EXPECT_TRUE(back == v) << AmfValue::typeName(v.type());
    }
    // -0.0 and 0.0 compare as equal, so the loop would not notice a lost sign. The sign bit is
    // looked at directly.
    EXPECT_TRUE(std::signbit(Amf3::read(Amf3::write(-0.0)).asDouble()));
}

TEST(Amf3, IntegersOutside29BitsTravelAsDoubles)
{
    // A signed 29-bit integer runs from -268435456 to 268435455. One step beyond either end, the
    // writer changes to a double, which holds any 32-bit integer exactly. The value survives but
    // its type does not.
    for (std::int32_t i : {kAmf3IntMax + 1, kAmf3IntMin - 1, std::numeric_limits<std::int32_t>::min()}) {
        AmfValue back = Amf3::read(Amf3::write(i));
        ASSERT_EQ(back.type(), AmfValue::Type::Double);
        EXPECT_EQ(back.asDouble(), i);
    }
}

TEST(Amf3, ReadsHandWrittenIntegers)
{
    // The first three bytes give 7 bits each, with the high bit meaning that more follows, and a
    // fourth byte gives all 8. So 81 00 is 1 * 128 + 0 = 128, and FF 7F is 127 * 128 + 127 =
    // 16383. With four bytes of FF all 29 bits are set, which sign extension turns into -1.
    struct Case {
        const char* bytes;
        std::int32_t value;
    } cases[] = {
        {"04 00", 0},
        {"04 7F", 127},
        {"04 81 00", 128},
        {"04 FF 7F", 16383},
        {"04 FF FF FF FF", -1},
        {"04 C0 80 80 00", kAmf3IntMin},
        {"04 BF FF FF FF", kAmf3IntMax},
    };
    for (const Case& c : cases) EXPECT_EQ(Amf3::read(hex(c.bytes)).asInt(), c.value) << c.bytes;
}

// Lengths are sent doubled plus one, the low bit meaning that the content follows: 0D is 6
// letters, 15 is 10 bytes of xml, 07 is 3 bytes of data. The final 01 is an empty name, which ends
// the dynamic members.
TEST(Amf3, ReadsAnAnonymousDynamicObjectWithByteArrayAndXml)
{
    // The package layout: members found by name, here in the other order.
    Bytes bytes =
        hex("0A 0B 01"                        // object, inline dynamic traits, no class name
            "0D 'assets' 0B 15 '<Plintor/>'"  // xml of 10 bytes
            "09 'data' 0C 07 01 02 03"        // byte array of 3 bytes
            "01");
    AmfValue v = Amf3::read(bytes);
    const AmfObject& o = v.asObject();
    EXPECT_EQ(o.className, "");
    EXPECT_TRUE(o.dynamic);
    EXPECT_TRUE(o.sealedNames.empty());
    // The pointers are checked with ASSERT because get gives null for a missing member, and the
    // next line would dereference it.
    ASSERT_NE(o.get("data"), nullptr);
    EXPECT_EQ(o.get("data")->asBytes(), (Bytes{1, 2, 3}));
    ASSERT_NE(o.get("assets"), nullptr);
    EXPECT_EQ(o.get("assets")->type(), AmfValue::Type::Xml);
    EXPECT_EQ(o.get("assets")->asText(), "<Plintor/>");
}

TEST(Amf3, ReadsStringObjectAndTraitsReferences)
{
    // A clear low bit makes the number an index: in "06 02" it is string 1. The 01 after 0A means
    // a new object with known traits 0. The empty class name takes no slot in the string table, so
    // "name" is string 0. 13 is binary 1 0011: new object, new traits, not dynamic, one sealed
    // name.
    Bytes bytes =
        hex("09 09 01"                         // array (object 0): 4 dense, no associative part
            "0A 0B 01 09 'name' 06 03 'x' 01"  // object 1: inline traits 0, strings "name"=0, "x"=1
            "0A 01 00 06 02 01"                // object 2: traits ref 0, name ref 0, value string ref 1
            "0A 02"                            // object ref 1
            "0A 13 03 'P' 00 04 05");          // object 3: sealed class P, sealed name ref "name" = 5
    AmfValue v = Amf3::read(bytes);
    const auto& dense = v.asArray().dense;
    ASSERT_EQ(dense.size(), 4u);
    EXPECT_EQ(dense[0].asObject().get("name")->asString(), "x");
    // The second object was sent in full with other traits bytes, so it equals the first but is a
    // separate node. The third came as an object reference and shares the first one's node.
    EXPECT_TRUE(dense[1] == dense[0]);
    EXPECT_NE(dense[1].node(), dense[0].node());
    EXPECT_EQ(dense[2].node(), dense[0].node()) << "an object reference is the same node";
    const AmfObject& p = dense[3].asObject();
    EXPECT_EQ(p.className, "P");
    EXPECT_FALSE(p.dynamic);
    EXPECT_EQ(p.sealedNames, std::vector<std::string>{"name"});
    EXPECT_EQ(p.get("name")->asInt(), 5);
}

TEST(Amf3, WriterSendsRepeatsAsReferencesAndSharedNodesReadBackShared)
{
    AmfValue shared = anonymous({{"k", "same text"}});
    AmfArray list;
    // The object table fills as list 0, shared 1, the equal but separate object 2, date 3. The
    // date has to take its slot in reader and writer alike, or later indexes would point to the
    // wrong object.
    list.dense = {shared, shared, anonymous({{"k", "same text"}}), AmfValue::date(5), shared};
    Bytes bytes = Amf3::write(list);
    AmfValue back = Amf3::read(bytes);
    const auto& dense = back.asArray().dense;
    ASSERT_EQ(dense.size(), 5u);
    EXPECT_EQ(dense[0].node(), dense[1].node());
    EXPECT_EQ(dense[0].node(), dense[4].node()) << "a date takes a table slot between them";
    EXPECT_NE(dense[0].node(), dense[2].node());
    EXPECT_TRUE(dense[2] == dense[0]);
    // The second distinct object reuses both the traits and the strings: marker, traits ref,
    // name ref, string marker, value ref, end.
    Bytes second = hex("0A 01 00 06 02 01");
    // The pattern is searched for inside the stream, so the test does not depend on where the
    // object starts.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), second.begin(), second.end()), bytes.end());
}

TEST(Amf3, StreamReaderSharesTablesAcrossValues)
{
    Amf3Writer w;
    AmfValue o = anonymous({{"a", 1}});
    w.write(o);
    // The writer keeps its tables between calls, so this second write is an object reference and
    // "a" a string reference. Bytes like these need one reader for all three values, as a fresh
    // one would have empty tables.
    w.write(o);
    w.write("a");
    Amf3Reader r(w.data());
    AmfValue first = r.read();
    AmfValue second = r.read();
    EXPECT_EQ(r.read().asString(), "a");
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(first.node(), second.node());
}

TEST(Amf3, CycleBuiltInMemoryIsWrittenButRefusedOnRead)
{
    // The value shares this node and does not copy it, so the member set afterwards is visible
    // through self and closes the circle.
    auto node = std::make_shared<AmfObject>();
    AmfValue self(node);
    node->set("me", self);  // a cycle: written as a reference to itself
    Bytes bytes = Amf3::write(self);
    // The inner 0A 00 refers to object 0, the object being written. The writer must enter an
    // object in its table before it writes the members, or this would recurse without end.
    EXPECT_EQ(bytes, hex("0A 0B 01 05 'me' 0A 00 01"));
    EXPECT_NE(decodeErrorOf(bytes).find("cyclic reference"), std::string::npos);
    node->members.clear();  // break the cycle so the test does not leak
}

TEST(Amf3, MalformedInputGivesAClearDecodeError)
{
    // 0C 21 claims 16 bytes (33 = 16 * 2 + 1) with two left. FF FF FF F3 holds inline traits with
    // 33554431 sealed names, so that count must be checked against the input before names are
    // read. 0A 05 has the low bits 01, a new object with known traits, and index 1. A reference to
    // an array or object that is still open counts as cyclic, not out of range.
    struct Case {
        const char* name;
        const char* bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "unexpected end"},
        {"truncated double", "05 40 09", "unexpected end"},
        {"truncated U29", "04 FF FF", "unexpected end"},
        {"string longer than input", "06 FF FF FF FF 'ab'", "runs past the end"},
        {"byte array longer than input", "0C 21 01 02", "runs past the end"},
        {"dense count beyond input", "09 FF FF FF FF 01", "runs past the end"},
        {"sealed count beyond input", "0A FF FF FF F3 01", "runs past the end"},
        {"string reference with no strings", "06 00", "string reference 0 out of range"},
        {"object reference out of range", "09 03 01 0A 04", "object reference 2 out of range"},
        {"traits reference out of range", "0A 05", "traits reference 1 out of range"},
        {"externalizable traits", "0A 07 03 'E'", "externalizable"},
        {"array containing itself", "09 03 01 09 00", "cyclic reference"},
        {"object member referring to its object", "0A 0B 01 03 'a' 0A 00 01", "cyclic reference"},
        {"vector marker", "0D 01", "unsupported type marker 0x0D"},
        {"dictionary marker", "11 01", "unsupported type marker 0x11"},
        {"trailing bytes", "01 01", "1 bytes after the value"},
        {"unterminated dynamic members", "0A 0B 01 03 'a' 04 01", "unexpected end"},
    };
    for (const Case& c : cases) {
        std::string message = decodeErrorOf(hex(c.bytes));
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": got \"" << message << "\"";
        // rfind from position 0 tests for a prefix: the error has to say which format failed, also
        // when the AMF3 part sits inside AMF0 data.
        EXPECT_EQ(message.rfind("AMF3: ", 0), 0u) << c.name;
    }
}

TEST(Amf3, EveryTruncationOfAValidStreamIsADecodeError)
{
    // The repeated "text" puts a string reference into the stream, so cuts fall beside inline
    // values and references alike. The list's end is needed too, so each shorter prefix is
    // incomplete.
    AmfArray list;
    list.dense = {anonymous({{"data", AmfValue::byteArray({9, 8, 7})}, {"assets", AmfValue::xml("<a/>")}}),
                  AmfValue::date(1),
                  123456,
                  2.5,
                  "text",
                  "text"};
    list.associative = {{"key", AmfValue::xmlDoc("<b/>")}};
    Bytes full = Amf3::write(list);
    for (std::size_t n = 0; n < full.size(); ++n) {
        Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Amf3::read(prefix), DecodeError) << "prefix of " << n << " bytes";
    }
}

TEST(Amf3, NestingBeyondTheLimitIsRefused)
{
    // One level is three bytes: an array marker, 03 for one dense value, and 01 for no named
    // values. The null in the middle is not counted as a level, so 256 arrays pass and 257 fail.
    auto nested = [](std::size_t depth) {
        Bytes b;
        for (std::size_t i = 0; i < depth; ++i) b.insert(b.end(), {0x09, 0x03, 0x01});
        b.push_back(0x01);
        return b;
    };
    EXPECT_NO_THROW(Amf3::read(nested(256)));
    EXPECT_NE(decodeErrorOf(nested(257)).find("nesting deeper than 256"), std::string::npos);
    // Far deeper than any stack would survive unchecked.
    EXPECT_THROW(Amf3::read(nested(1000000)), DecodeError);
}

TEST(Amf3, StringReferencesCannotExpandPastTheCopyBudget)
{
    // One 1000-byte string, then 100 references to it: 100000 bytes from ~1200 bytes of input.
    AmfArray list;
    // One text is sent in full and the other 100 as two-byte references, about 1200 bytes in all.
    // Small input can thus ask for a lot of memory, which a check of the input length does not
    // catch.
    list.dense.assign(101, std::string(1000, 'q'));
    Bytes bytes = Amf3::write(list);
    ASSERT_LT(bytes.size(), 1300u);
    EXPECT_NO_THROW(Amf3::read(bytes));
    AmfLimits tight;
    // Half of the 100000 referenced bytes are allowed here, so the reader has to give up on the
    // way, after about 50 copies. The default budget let the same bytes pass just above.
    tight.maxCopiedBytes = 50000;
    EXPECT_NE(decodeErrorOf(bytes, tight).find("references copy more than"), std::string::npos);
}

TEST(Amf3, WriterRefusesWhatTheFormatCannotCarry)
{
    // The object is not dynamic and "loose" is not among its sealed names, so the format has no
    // place for it. Throwing keeps the member from being dropped without notice.
    AmfObject sealed;
    sealed.className = "S";
    sealed.dynamic = false;
    sealed.members = {{"loose", 1}};
    EXPECT_THROW(Amf3::write(sealed), std::invalid_argument);
    // An empty name marks the end of the members, so a member with that name would cut the list
    // short for the reader. The same holds for the named part of an array below.
    EXPECT_THROW(Amf3::write(anonymous({{"", 1}})), std::invalid_argument);
    AmfArray emptyKey;
    emptyKey.associative = {{"", 1}};
    EXPECT_THROW(Amf3::write(emptyKey), std::invalid_argument);
}

TEST(Amf3, WrongTypeAccessIsADecodeError)
{
    AmfValue v = Amf3::read(hex("06 05 'ab'"));
    EXPECT_EQ(v.asString(), "ab");
    try {
        v.asObject();
        // Reached when asObject did not throw, as the catch block alone would let that pass.
        FAIL();
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "AMF value is string, not object");
    }
}

TEST(Amf3, RepeatedMemberNameKeepsTheLastValueInTheFirstPlace)
{
    // The third name is 00, a reference to string 0, so "a" arrives twice, first as 1 and then as
    // 3. The later value replaces the earlier one in its place, which leaves two members in the
    // order a, b.
    AmfValue v = Amf3::read(hex("0A 0B 01 03 'a' 04 01 03 'b' 04 02 00 04 03 01"));
    const auto& members = v.asObject().members;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].first, "a");
    EXPECT_EQ(members[0].second.asInt(), 3);
    EXPECT_EQ(members[1].first, "b");
}
