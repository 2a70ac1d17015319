/*
 * Checks the Utils functions that need no script heap: text and error formatting, named counters,
 * XML, angles, picture sizes, encoding and deep copies. Larger sets of inputs sit in local tables
 * whose loop prints the failing input. Most functions are called on plain values and their result
 * compared directly. The counters are the exception, as they keep static state between calls and
 * have to be reset first. The XML and byte array tests chain helpers, feeding the output of one
 * into the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Utils.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/codec/Zlib.hpp"
#include "platform/raster/PictureCodec.hpp"

using torvane::Utils;

TEST(UtilsTest, ErrorMessageFormatShowsTheSentenceAfterTheLastColon)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    // Two kinds of message are replaced by fixed sentences instead of being cut. In the #2032 case
    // the last colon belongs to the address, so the plain rule would show "//host/a.png". Without
    // any colon the message is returned whole, even with that number in it. The cut part is
    // trimmed, as "b" shows.
    const Case cases[] = {
        {"Something failed", "Something failed"},
        {"Error #1009: Cannot access a property of a null object.", "Cannot access a property of a null object."},
        {"TypeError: a: b  ", "b"},
        {"NetConnection.Call.Failed: AMFChannel down", "Could not connect!\nPlease check your network settings."},
        {"Error #2032: Stream Error. URL: http://host/a.png",
         "Network problem / Could not reach URL. Please try again."},
        {"Error #2032 without colon", "Error #2032 without colon"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::ErrorMessageFormat(c.message), c.shown) << c.message;
}

TEST(UtilsTest, IsNumericFollowsScriptNumberConversion)
{
    struct Case {
        const char* text;
        bool numeric;
    };
    // A sign is accepted before a decimal number but not before a hexadecimal one. "0x" and "1e"
    // fail because digits must follow the prefix or the exponent mark. Infinity is matched with
    // its exact capitals, and blank text is not numeric although a script would convert it to 0.
    const Case cases[] = {
        {"12", true},
        {" 12 ", true},
        {"\t-3.5\n", true},
        {"1e3", true},
        {"1E-3", true},
        {".5", true},
        {"5.", true},
        {"+7", true},
        {"0x1A", true},
        {"0X1a", true},
        {"-0x1A", false},
        {"0x", false},
        {"0x1G", false},
        {"1,5", false},
        {"", false},
        {"   ", false},
        {"abc", false},
        {"1e", false},
        {".", false},
        {"12px", false},
        {"Infinity", true},
        {"-Infinity", true},
        {"infinity", false},
        {"NaN", false},
        {"\xC2\xA0"
         "4\xE3\x80\x80",
         true},  // no-break and ideographic spaces trim
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::IsNumeric(c.text), c.numeric) << '"' << c.text << '"';
    EXPECT_FALSE(Utils::IsNumeric(std::nullopt));
}

TEST(UtilsTest, FormatVarNameReplacesEachIllegalCharacter)
{
    const std::string illegal(Utils::illegalChars.begin(), Utils::illegalChars.end());
    // Pins the list itself, since the loop below takes its input from it: a character dropped from
    // the list would otherwise go untested without notice.
    ASSERT_EQ(illegal, " ./\\\"'`!@#$%^&*()-+[]{}|?<>,");
    for (char c : illegal) {
        const std::string name = std::string("a") + c + "b";
        EXPECT_EQ(Utils::FormatVarName(name), "a_b") << c;
        EXPECT_FALSE(Utils::IsValidVarName(name)) << c;
    }
    // Each character is replaced singly, so two blanks give two underscores and the length is
    // kept.
    EXPECT_EQ(Utils::FormatVarName("my  name"), "my__name");
    EXPECT_EQ(Utils::FormatVarName(std::nullopt), std::nullopt);
    EXPECT_TRUE(Utils::IsValidVarName("Name_2x"));
    EXPECT_FALSE(Utils::IsValidVarName("my-name"));
}

TEST(UtilsTest, TextHelpers)
{
    EXPECT_TRUE(Utils::IsNullOrEmpty(std::nullopt));
    EXPECT_TRUE(Utils::IsNullOrEmpty(""));
    EXPECT_FALSE(Utils::IsNullOrEmpty("  "));
    EXPECT_TRUE(Utils::IsNullOrEmpty(" \t ", Utils::Trim::Yes));

    // Absent text counts as empty when searched, and the empty text is found in it. An absent
    // search text is never found.
    EXPECT_TRUE(Utils::Contains(std::nullopt, ""));
    EXPECT_FALSE(Utils::Contains("abc", std::nullopt));
    EXPECT_FALSE(Utils::Contains("", "a"));
    EXPECT_TRUE(Utils::Contains("abc", "bc"));
    EXPECT_FALSE(Utils::Contains("abc", "cb"));

    EXPECT_EQ(Utils::Ucfirst("hello big world"), "Hello Big World");
    // The second argument joins the words. The empty piece between the two blanks is kept, which
    // is why two underscores appear.
    EXPECT_EQ(Utils::Ucfirst("hello  world", "_"), "Hello__World");
    EXPECT_EQ(Utils::ZeroPad(7, 3), "007");
    EXPECT_EQ(Utils::ZeroPad(1234, 3), "1234");
    // The width includes the sign: "-05" is three characters long.
    EXPECT_EQ(Utils::ZeroPad(-5, 3), "-05");

    // Text ending in an operator, a comma or an opening bracket needs no further operator. Blanks
    // and line breaks after it are skipped, as in "e, " and "g[\n".
    for (const char* ending : {"a +", "b-", "c /", "d*", "e, ", "f(", "g[\n"})
        EXPECT_FALSE(Utils::IsOperationNeeded(ending)) << ending;
    EXPECT_TRUE(Utils::IsOperationNeeded("x + y"));
    EXPECT_FALSE(Utils::IsOperationNeeded(std::nullopt));

    // Only the part from the last dot counts, and it comes back in lower case with its dot.
    EXPECT_EQ(Utils::GetFileNameExt("Photo.Large.JPG"), ".jpg");
    EXPECT_EQ(Utils::GetFileNameExt("README"), "");
    EXPECT_EQ(Utils::RemovefileNameExt("a.b.png"), "a.b");
    EXPECT_EQ(Utils::RemovefileNameExt("README"), "README");
}

TEST(UtilsTest, CountersStartAtOneAndStep)
{
    // Counters outlive a single test, so leftovers from earlier calls are cleared before the first
    // value is checked.
    Utils::ResetCounter();
    EXPECT_EQ(Utils::GetCounterInt("mesh"), 1);
    EXPECT_EQ(Utils::GetCounterInt("mesh"), 2);
    EXPECT_EQ(Utils::GetCounter("mesh"), "3");
    // A call returns the current value and then adds the step. This one gives 1 and leaves 6; the
    // next gives 6 and, with the default step, leaves 7.
    EXPECT_EQ(Utils::GetCounterInt("light", 5), 1);
    EXPECT_EQ(Utils::GetCounterInt("light"), 6);
    // The given number is the next value handed out, not the one before it.
    Utils::ResetCounter("mesh", 10);
    EXPECT_EQ(Utils::GetCounterInt("mesh"), 10);
    EXPECT_EQ(Utils::GetCounterInt("light"), 7);  // other counters untouched
    Utils::ResetCounter();
    EXPECT_EQ(Utils::GetCounterInt("light"), 1);
}

TEST(UtilsTest, StringToXmlIgnoresByteOrderMarkAndLineBreaks)
{
    const auto doc = Utils::StringToXml("\xEF\xBB\xBF<root a=\"1\">\r\n<child/>\r\n<child>x</child></root>");
    const pugi::xml_node root = doc->document_element();
    EXPECT_STREQ(root.name(), "root");
    EXPECT_STREQ(root.attribute("a").value(), "1");
    // The line breaks between the elements must not turn into text nodes, or there would be more
    // than two children.
    EXPECT_EQ(std::distance(root.children().begin(), root.children().end()), 2);
    EXPECT_THROW(Utils::StringToXml("<a><b></a>"), std::runtime_error);
}

TEST(UtilsTest, XmlNodeHelpers)
{
    const auto doc = Utils::StringToXml("<root id=\"3\"><a x=\"1\"><b/></a>text<c/></root>");
    // A pugi node is only a handle into its document, so doc must stay alive as long as root is
    // used.
    const pugi::xml_node root = doc->document_element();
    EXPECT_EQ(Utils::GetInnerXml(root.child("a")), "<b/>\r\n");
    // Each child is written on a line of its own ending in \r\n, text included, while anything
    // nested deeper stays on its parent's line.
    EXPECT_EQ(Utils::GetInnerXml(root), "<a x=\"1\"><b/></a>\r\ntext\r\n<c/>\r\n");
    EXPECT_EQ(Utils::RemoveXmlChildsStr(root), "<root id=\"3\"/>");
    EXPECT_EQ(Utils::RemoveXmlChildsStr(pugi::xml_node()), "");
    // The result is a document of its own: a keeps its attribute there but loses b, and the source
    // tree keeps its children.
    const auto bare = Utils::RemoveXmlChilds(root.child("a"));
    EXPECT_STREQ(bare->document_element().attribute("x").value(), "1");
    EXPECT_FALSE(Utils::XmlHasChildren(bare->document_element()));
    EXPECT_TRUE(Utils::XmlHasChildren(root));

    EXPECT_FALSE(Utils::DeleteXmlNode(pugi::xml_node()));
    EXPECT_FALSE(Utils::DeleteXmlNode(root));  // the root has no parent element
    EXPECT_TRUE(Utils::DeleteXmlNode(root.child("a")));
    EXPECT_FALSE(root.child("a"));
    EXPECT_TRUE(root.child("c"));
}

TEST(UtilsTest, CollectionHelpers)
{
    std::vector<std::string> names = {"b", "a", "b", "c", "a"};
    Utils::RemoveDuplicates(names);
    // The names come out sorted; keeping the first of each would have given b, a, c.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Utils::FirstOrDefault(names), "a");
    EXPECT_EQ(Utils::FirstOrDefault(std::vector<int>{}), std::nullopt);
    // The accented letter takes two UTF-8 bytes, 0xC3 and 0xA9. Read as signed bytes they are 195
    // - 256 = -61 and 169 - 256 = -87.
    EXPECT_EQ(Utils::ConvertToArray(Utils::ConvertStringToByteArray("A\xC3\xA9")),
              (std::vector<std::int8_t>{65, -61, -87}));
}

TEST(UtilsTest, NumberHelpers)
{
    EXPECT_DOUBLE_EQ(Utils::Round2(3.14159), 3.14);
    EXPECT_DOUBLE_EQ(Utils::Round2(2.5, 0), 3);
    EXPECT_DOUBLE_EQ(Utils::Round2(-2.5, 0), -2);                     // halves round up, as scripts do
    EXPECT_DOUBLE_EQ(Utils::Round2(1.23456789012, 12), 1.234567890);  // at most 9 decimals
    EXPECT_DOUBLE_EQ(Utils::NotZeroValue(0), Utils::epsilon);
    EXPECT_DOUBLE_EQ(Utils::NotZeroValue(-2), -2);
    EXPECT_DOUBLE_EQ(Utils::Transform(0, 10, 3), 3);
    // The third argument is a step size without sign: 9 + 3 would pass 10, so the result stops
    // there. Downward it is subtracted, and 1 - 4 stops at 0.
    EXPECT_DOUBLE_EQ(Utils::Transform(9, 10, 3), 10);
    EXPECT_DOUBLE_EQ(Utils::Transform(10, 0, 4), 6);
    EXPECT_DOUBLE_EQ(Utils::Transform(1, 0, 4), 0);
    EXPECT_DOUBLE_EQ(Utils::GetRealAngle(-30), 330);
    EXPECT_DOUBLE_EQ(Utils::GetRealAngle(720), 0);
    EXPECT_DOUBLE_EQ(Utils::GetRealAngle(365), 5);
}

TEST(UtilsTest, CalcEulerSafeAngle)
{
    struct Case {
        double in, out;
    };
    // Results stay within -90..90, apart from 180, which passes unchanged. 100 is turned by half a
    // turn to -80, while 270 comes down by a whole turn to -90. The limits 90 and -90 are
    // themselves kept.
    for (const Case c : {Case{100, -80}, Case{-100, 80}, Case{180, 180}, Case{90, 90}, Case{-90, -90}, Case{45, 45},
                         Case{270, -90}, Case{-270, 90}})
        EXPECT_DOUBLE_EQ(Utils::CalcEulerSafeAngle(c.in), c.out) << c.in;
}

TEST(UtilsTest, TransformAngleTurnsTheShorterWayAndStopsAtTarget)
{
    struct Case {
        double angle, target, step, out;
    };
    // For 350 to 10 the way up is 20 degrees and the way down 340, so it goes up; a step of 30
    // would overshoot to 20 and is cut at 10. At exactly half a turn, 0 to 180 steps down to 350
    // and 180 to 0 steps up to 190.
    const Case cases[] = {
        {350, 10, 30, 10},   // across 0, stopped at the target
        {10, 350, 5, 5},     // down the short way
        {10, 350, 30, 350},  // across 0 the other way, stopped
        {10, 20, 5, 15},    {10, 20, 50, 20},  {20, 10, 5, 15},
        {20, 10, 50, 10},   {0, 180, 10, 350},  // equal distances go the second way
        {180, 0, 10, 190},  {-10, 10, 5, 355},  // angles are brought into 0..360 first
        {30, 30, 5, 30},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Utils::TransformAngle(c.angle, c.target, c.step), c.out)
            << c.angle << " -> " << c.target << " by " << c.step;
}

TEST(UtilsTest, AngleTransformDeltaHasTheSignOfTheShorterTurn)
{
    EXPECT_DOUBLE_EQ(Utils::AngleTransformDelta(10, 20, 3), 3);
    EXPECT_DOUBLE_EQ(Utils::AngleTransformDelta(20, 10, 3), -3);
    EXPECT_DOUBLE_EQ(Utils::AngleTransformDelta(350, 10, 3), 3);
    EXPECT_DOUBLE_EQ(Utils::AngleTransformDelta(10, 350, 3), -3);
    // Equal angles give a full negative step, not 0, so the result alone does not tell that the
    // target is reached.
    EXPECT_DOUBLE_EQ(Utils::AngleTransformDelta(40, 40, 3), -3);
    // At half a turn the sign is positive, whereas TransformAngle moves from 0 down towards 180.
    // The two functions differ in this one case.
    EXPECT_DOUBLE_EQ(Utils::AngleTransformDelta(0, 180, 3), 3);
}

TEST(UtilsTest, GetAngleFromVectorLooksAlongTheDirection)
{
    struct Case {
        glm::dvec3 direction, rotation;
    };
    // Rotations are in degrees with +z as the unrotated direction: x tilts, so looking down is
    // +90, y turns sideways, and z stays 0. The zero vector has no direction and gives no rotation
    // instead of NaN.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}},   {{1, 0, 0}, {0, 90, 0}},  {{0, 0, -1}, {0, 180, 0}},
        {{0, -1, 0}, {90, 0, 0}}, {{0, 1, 1}, {-45, 0, 0}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const glm::dvec3 r = Utils::GetAngleFromVector(c.direction);
        EXPECT_NEAR(r.x, c.rotation.x, 1e-9);
        EXPECT_NEAR(r.y, c.rotation.y, 1e-9);
        EXPECT_NEAR(r.z, c.rotation.z, 1e-9);
    }
}

TEST(UtilsTest, PictureSizes)
{
    using WH = Utils::WidthHeight;
    // The smaller of the two ratios scales both sides: 100/400 = 0.25 beats 100/200, giving 100 by
    // 50. In the next case 90/300 = 0.3 gives 30 by 90. A side of 0 makes the whole size 0.
    EXPECT_EQ(Utils::GetThumbWidthHeight(400, 200, 100, 100), (WH{100, 50}));
    EXPECT_EQ(Utils::GetThumbWidthHeight(100, 300, 90, 90), (WH{30, 90}));
    EXPECT_EQ(Utils::GetThumbWidthHeight(0, 300, 90, 90), (WH{0, 0}));

    struct Case {
        int w, h, maxW, maxH;
        WH best;
    };
    // Each side is rounded up to a power of two by itself, so the proportions may change: 100 by
    // 60 becomes 128 by 64. Exact powers stay, 513 jumps to 1024, and a result above the side's
    // maximum is held to it. Zero and negative sides become 1.
    const Case cases[] = {
        {100, 60, 2048, 2048, {128, 64}},  {128, 1, 2048, 2048, {128, 1}}, {3000, 5000, 2048, 2048, {2048, 2048}},
        {300, 300, 256, 1000, {256, 512}}, {0, -4, 2048, 2048, {1, 1}},    {513, 512, 2048, 2048, {1024, 512}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::GetBestPowerOf2WidthHeight(c.w, c.h, c.maxW, c.maxH), c.best) << c.w << "x" << c.h;
}

TEST(UtilsTest, ConvertBitmapToByteArrayPicksEncoderByExtension)
{
    using torvane::raster::PictureCodec;
    const torvane::raster::Picture picture(4, 4, {10, 20, 30, 255});
    struct Case {
        const char* name;
        PictureCodec::Format format;
    };
    // The format is read from the encoded bytes, so the name alone cannot pass the test. Capitals
    // are accepted, PNG is the default, and "jpg" without a dot is a bare name, not an extension.
    for (const Case c : {Case{"shot.JPG", PictureCodec::Format::Jpeg}, Case{"shot.jpg", PictureCodec::Format::Jpeg},
                         Case{"shot.png", PictureCodec::Format::Png}, Case{"shot", PictureCodec::Format::Png},
                         Case{"jpg", PictureCodec::Format::Png}})
        EXPECT_EQ(PictureCodec::sniff(Utils::ConvertBitmapToByteArray(picture, c.name)), c.format) << c.name;
}

TEST(UtilsTest, BitmapDataScaleMakesOpaqueOrTransparentPicture)
{
    const torvane::raster::Picture clear(8, 8);
    const auto opaque = Utils::BitmapDataScale(clear, 4, 2);
    EXPECT_EQ(opaque.width(), 4);
    EXPECT_EQ(opaque.height(), 2);
    // The source is fully transparent, so alpha 255 can only come from the opaque ground used by
    // default.
    EXPECT_EQ(opaque.pixel(1, 1).a, 255);
    EXPECT_EQ(Utils::BitmapDataScale(clear, 4, 2, true).pixel(1, 1).a, 0);
}

TEST(UtilsTest, StringCompressIsBase64BothWays)
{
    // The text is encoded as it is, without deflating, so the result is longer than the input: 5
    // bytes become 8 characters.
    EXPECT_EQ(Utils::StringCompress("hello"), "aGVsbG8=");
    EXPECT_EQ(Utils::StringDeCompress(Utils::StringCompress("h\xC3\xA9 <x/>")), "h\xC3\xA9 <x/>");
    EXPECT_EQ(Utils::StringCompress(""), "");
    EXPECT_THROW(Utils::StringDeCompress("not base64!"), torvane::codec::DecodeError);
}

TEST(UtilsTest, ByteArrayToXmlInflatesOrGivesNull)
{
    const std::string text = "<Plintor guid=\"g\"><Mesh/></Plintor>";
    const auto packed = torvane::codec::Zlib::compress(Utils::ConvertStringToByteArray(text));
    const auto doc = Utils::ByteArrayToXml(packed);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->document_element().attribute("guid").value(), "g");

    auto damaged = packed;
    // Changes four bits in the middle, leaving the zlib header intact, so the damage shows only
    // while inflating or at the checksum.
    damaged[damaged.size() / 2] ^= 0x55;
    EXPECT_EQ(Utils::ByteArrayToXml(damaged), nullptr);
    EXPECT_EQ(Utils::ByteArrayToXml(Utils::ConvertStringToByteArray(text)), nullptr);  // not deflated
    // Inflates correctly but holds mismatched tags. The answer is null here, where StringToXml
    // throws for the same text.
    const auto notXml = torvane::codec::Zlib::compress(Utils::ConvertStringToByteArray("<a><b></a>"));
    EXPECT_EQ(Utils::ByteArrayToXml(notXml), nullptr);
}

TEST(UtilsTest, CloneIsADeepCopy)
{
    using torvane::codec::AmfObject;
    using torvane::codec::AmfValue;
    AmfObject inner;
    inner.set("n", AmfValue(3));
    const AmfValue shared{inner};
    AmfObject outer;
    outer.set("a", shared);
    // The same value goes in under two names, so the copy can be checked for sharing: a clone that
    // copied per member would end up with two inner nodes.
    outer.set("b", shared);
    outer.set("name", AmfValue("x"));
    const AmfValue original{outer};

    const AmfValue copy = Utils::Clone(original);
    EXPECT_EQ(copy, original);
    EXPECT_NE(copy.node(), original.node());
    EXPECT_NE(copy.asObject().get("a")->node(), shared.node());
    EXPECT_EQ(copy.asObject().get("a")->node(), copy.asObject().get("b")->node());  // sharing kept inside the copy

    AmfValue copiedInner = *copy.asObject().get("a");  // shares the copy's node
    // Writes into the inner node of the copy. If Clone had kept the original node, shared would
    // read 9 below.
    copiedInner.asObject().set("n", AmfValue(9));
    EXPECT_EQ(shared.asObject().get("n")->asInt(), 3);
}
