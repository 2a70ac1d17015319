/*
 * Builds whole and damaged project packages and checks what ProjectPackage reads from them or
 * which alert it raises. A package is a zlib stream around an AMF3 object with two members:
 * "data", the bytes of the program, and "assets", the XML description. Reading has to get through
 * these layers from the outside in, and the alert tells which one failed. One package comes from
 * write, others from the codec classes and one is put together byte by byte, so the reader is not
 * tested against its own writer alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/PackageError.hpp"
#include "engine/ProjectPackage.hpp"
#include "platform/codec/Amf3.hpp"
#include "platform/codec/Zlib.hpp"

namespace torvane {
namespace {

using codec::Bytes;

std::unique_ptr<pugi::xml_document> parse(const std::string& text)
{
    // A failed load marks the test as failed but does not stop it: the document is returned all
    // the same.
    auto document = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(document->load_string(text.c_str()));
    return document;
}

std::string textOf(const pugi::xml_document& document)
{
    std::ostringstream out;
    // Raw output without a declaration keeps indentation and headers out of the comparison.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// An AMF3 string or member name: U29 length << 1 | 1, then the bytes (short texts only).
void putText(Bytes& out, const std::string& text)
{
    // The low bit marks a value written in place instead of a reference: "data" has 4 bytes, so
    // its length byte is 4 << 1 | 1 = 9. A single U29 byte goes up to 127, which limits the text
    // to 63 bytes.
    out.push_back(static_cast<std::uint8_t>(text.size() << 1 | 1));
    out.insert(out.end(), text.begin(), text.end());
}

std::string alertOf(const Bytes& bytes)
{
    // Turns both outcomes into text, so one comparison covers success and failure. An exception of
    // another type is not caught and fails the test.
    try {
        ProjectPackage::read(bytes);
    } catch (const PackageError& error) {
        return error.what();
    }
    return "read";
}

TEST(ProjectPackageTest, WrittenPackageReadsBackTheSameProgramAndDescription)
{
    // The zero byte and the values above 0x7F check that the program is carried as bytes, not as
    // text.
    const Bytes program = {'T', 'V', 'B', 'C', 0, 1, 2, 0xFF, 0x80};
    const auto assets =
        parse(R"(<Plintor guid="G"><Model id="4" fileName="a.obj"><Animation name="x"/></Model></Plintor>)");
    const Bytes bytes = ProjectPackage::write(program, assets->document_element());

    const ProjectPackage package = ProjectPackage::read(bytes);
    EXPECT_EQ(Bytes(package.data.begin(), package.data.end()), program);
    EXPECT_EQ(textOf(*package.assets), textOf(*assets));
}

TEST(ProjectPackageTest, HandAssembledPackageReadsWithMembersInAnyOrder)
{
    const std::string xml = R"(<Plintor guid="P"><Level id="2" name="one"/></Plintor>)";
    Bytes amf = {0x0A, 0x0B, 0x01};  // object, inline dynamic traits without sealed members, no class name
    // "assets" is put ahead of "data" here, so the reader must find members by name instead of by
    // position.
    putText(amf, "assets");
    amf.push_back(0x0B);  // XML
    putText(amf, xml);
    putText(amf, "data");
    amf.push_back(0x0C);  // byte array
    // Byte arrays use the same length rule as strings: 3 bytes give 3 << 1 | 1 = 7.
    amf.push_back(3 << 1 | 1);
    amf.insert(amf.end(), {7, 8, 9});
    // The end marker is an empty member name, whose length byte is 0 << 1 | 1 = 1.
    amf.push_back(0x01);  // end of dynamic members

    const ProjectPackage package = ProjectPackage::read(codec::Zlib::compress(amf));
    EXPECT_EQ(Bytes(package.data.begin(), package.data.end()), (Bytes{7, 8, 9}));
    EXPECT_EQ(std::string(package.assets->document_element().child("Level").attribute("name").value()), "one");
}

TEST(ProjectPackageTest, AssetsGivenAsAStringReadAlike)
{
    codec::AmfObject object;
    // A plain AMF3 string, where the hand-assembled package uses the XML type; the reader has to
    // accept both.
    object.set("assets", codec::AmfValue("<Plintor guid=\"S\"/>"));
    object.set("data", codec::AmfValue::byteArray({1}));
    const ProjectPackage package = ProjectPackage::read(codec::Zlib::compress(codec::Amf3::write(object)));
    EXPECT_EQ(std::string(package.assets->document_element().attribute("guid").value()), "S");
}

TEST(ProjectPackageTest, EveryDamagedFormGivesItsOwnAlert)
{
    const auto amfPackage = [](codec::AmfValue value) { return codec::Zlib::compress(codec::Amf3::write(value)); };
    const auto objectWith = [](std::vector<std::pair<std::string, codec::AmfValue>> members) {
        codec::AmfObject object;
        for (auto& [name, value] : members) object.set(name, value);
        return codec::AmfValue(object);
    };
    const codec::AmfValue program = codec::AmfValue::byteArray({1, 2});
    const codec::AmfValue assets = codec::AmfValue::xml("<Plintor/>");
    Bytes trailing = codec::Zlib::compress(codec::Amf3::write(objectWith({{"data", program}, {"assets", assets}})));
    // A byte after a complete zlib stream must be refused, with the same alert as data that does
    // not inflate at all.
    trailing.push_back(0);
    Bytes truncatedAmf = codec::Amf3::write(objectWith({{"data", program}, {"assets", assets}}));
    // The cut is made before compression, so the zlib layer stays whole and the failure arises in
    // the AMF3 content.
    truncatedAmf.resize(truncatedAmf.size() / 2);

    // The rows work from the outermost layer inwards: the zlib stream, the AMF3 content, the
    // object, then its two members. Empty input gives the bare alert without a reason. Missing
    // members and members of the wrong type have separate messages, while mismatched tags and
    // empty XML share one.
    const struct {
        const char* name;
        Bytes bytes;
        std::string alert;
    } cases[] = {
        {"no bytes", {}, "Error while loading"},
        {"not zlib", {'h', 'e', 'l', 'l', 'o'}, "Error while loading: The package is damaged (it does not inflate)"},
        {"bytes after the stream", trailing, "Error while loading: The package is damaged (it does not inflate)"},
        {"truncated AMF3", codec::Zlib::compress(truncatedAmf), "Error while loading: The package content is damaged"},
        {"AMF3 that is no object", amfPackage(codec::AmfValue("text")),
         "Error while loading: The package holds no project object"},
        {"no data", amfPackage(objectWith({{"assets", assets}})), "Error while loading: The package has no program"},
        {"data not bytes", amfPackage(objectWith({{"data", codec::AmfValue("x")}, {"assets", assets}})),
         "Error while loading: The package program is not a byte array"},
        {"no assets", amfPackage(objectWith({{"data", program}})),
         "Error while loading: The package has no assets description"},
        {"assets a number", amfPackage(objectWith({{"data", program}, {"assets", codec::AmfValue(3.0)}})),
         "Error while loading: The package assets description is not XML"},
        {"assets not XML", amfPackage(objectWith({{"data", program}, {"assets", codec::AmfValue::xml("<a><b></a>")}})),
         "Error while loading: The package assets description is not XML"},
        {"assets empty", amfPackage(objectWith({{"data", program}, {"assets", codec::AmfValue::xml("")}})),
         "Error while loading: The package assets description is not XML"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alertOf(c.bytes), c.alert) << c.name;
    }
}

// `depth` levels of elements: a Plintor root and Model elements nested inside it.
std::string nestedAssets(std::size_t depth)
{
    std::string text = "<Plintor guid=\"G\">";
    // Counting starts at 1 because the root is the first level: a depth of 256 gives 255 nested
    // Model elements.
    for (std::size_t i = 1; i < depth; ++i) text += "<Model fileName=\"a.obj\">";
    for (std::size_t i = 1; i < depth; ++i) text += "</Model>";
    return text + "</Plintor>";
}

TEST(ProjectPackageTest, AssetsNestedDeeperThan256LevelsAreRefused)
{
    const auto packageOf = [](std::size_t depth) {
        const auto amf = codec::Amf3::write(codec::AmfValue([&] {
            codec::AmfObject object;
            object.set("data", codec::AmfValue::byteArray({1, 2}));
            object.set("assets", codec::AmfValue::xml(nestedAssets(depth)));
            return object;
        }()));
        return codec::Zlib::compress(amf);
    };
    const std::string refused = "Error while loading: The package assets description nests more than 256 levels";
    // 256 levels are the most that is accepted and 257 the first refused. The far deeper package
    // must end in the same alert instead of exhausting the stack.
    EXPECT_EQ(alertOf(packageOf(256)), "read");
    EXPECT_EQ(alertOf(packageOf(257)), refused);
    EXPECT_EQ(alertOf(packageOf(50000)), refused);
}

}  // namespace
}  // namespace torvane
