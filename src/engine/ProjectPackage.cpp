/*
 * Packs a program and its assets description into one compressed AMF3 object and unpacks such
 * bytes again. Reading goes in a fixed order: inflate, decode, check the two members, parse the
 * XML, measure its depth. The first step that fails throws, so a caller gets either a complete
 * package or none. The program is not copied out of the inflated buffer: the result carries a view
 * together with the shared buffer it points into.
 */
#include "engine/ProjectPackage.hpp"

#include <sstream>

#include <spdlog/spdlog.h>

#include "engine/PackageError.hpp"
#include "engine/Utils.hpp"
#include "platform/codec/Amf3.hpp"
#include "platform/codec/Amf3Reader.hpp"
#include "platform/codec/DecodeError.hpp"
#include "platform/codec/Zlib.hpp"

namespace torvane {
namespace {

// The reason follows the last colon, so it is what the alert shows; details go to the trace.
[[noreturn]] void refuse(const std::string& reason, const std::string& detail = {})
{
    if (!detail.empty()) {
        spdlog::debug("{}: {}", reason, detail);
    }
    throw PackageError("Error while loading: " + reason);
}

}  // namespace

codec::Bytes ProjectPackage::write(codec::ByteView data, pugi::xml_node assets)
{
    std::ostringstream text;
    assets.print(text, "", pugi::format_raw);

    codec::AmfObject object;
    object.dynamic = true;
    // The program bytes are copied here, so `data` needs to stay valid only for the length of this
    // call.
    object.set("data", codec::AmfValue::byteArray(codec::Bytes(data.begin(), data.end())));
    object.set("assets", codec::AmfValue::xml(text.str()));
    return codec::Zlib::compress(codec::Amf3::write(codec::AmfValue(std::move(object))));
}

ProjectPackage ProjectPackage::read(codec::ByteView bytes)
{
    if (bytes.empty()) {
        // Empty input does not go through refuse(), so its message has neither a colon nor a
        // reason.
        throw PackageError("Error while loading");
    }
    auto content = std::make_shared<codec::RawBytes>();
    try {
        *content = codec::Zlib::inflateRaw(bytes);
    } catch (const codec::DecodeError& error) {
        refuse("The package is damaged (it does not inflate)", error.what());
    }
    codec::AmfValue value;
    // The program stays where it was inflated: the reader only says where.
    codec::Amf3Reader reader(codec::ByteView(content->data(), content->size()));
    reader.borrowByteArrays(true);
    try {
        value = reader.read();
        // Bytes left over count as damage even when the value itself decoded: with 100 bytes
        // inflated and the reader at 90, the trace reports 10 bytes after the value at offset 90.
        // The catch below turns this into the same refusal as a decoding error.
        if (!reader.atEnd()) {
            throw codec::DecodeError("AMF3: " + std::to_string(content->size() - reader.position()) +
                                     " bytes after the value at offset " + std::to_string(reader.position()));
        }
    } catch (const codec::DecodeError& error) {
        refuse("The package content is damaged", error.what());
    }
    if (!value.isObject()) {
        refuse("The package holds no project object", codec::AmfValue::typeName(value.type()));
    }
    codec::AmfObject& object = value.asObject();

    // Points into `value`, which therefore has to outlive the borrowing of the program below. The
    // first member of that name ends the search.
    codec::AmfValue* data = nullptr;
    for (auto& [name, member] : object.members) {
        if (name == "data") {
            data = &member;
            break;
        }
    }
    if (!data) {
        refuse("The package has no program");
    }
    if (!data->isByteArray()) {
        refuse("The package program is not a byte array", codec::AmfValue::typeName(data->type()));
    }
    const codec::AmfValue* assets = object.get("assets");
    if (!assets) {
        refuse("The package has no assets description");
    }
    // write() produces Xml, but the other two types are accepted as well, since only the text is
    // used from here on.
    const auto type = assets->type();
    if (type != codec::AmfValue::Type::Xml && type != codec::AmfValue::Type::XmlDoc &&
        type != codec::AmfValue::Type::String) {
        refuse("The package assets description is not XML", codec::AmfValue::typeName(type));
    }

    ProjectPackage package;
    package.data = reader.borrowed(*data);
    package.content = std::move(content);
    package.assets = std::make_unique<pugi::xml_document>();
    const std::string& text = assets->asText();
    const pugi::xml_parse_result parsed = package.assets->load_buffer(text.data(), text.size());
    // A parse error and a missing root show the same alert; only the detail in the trace tells
    // them apart.
    if (!parsed || !package.assets->document_element()) {
        refuse("The package assets description is not XML", parsed ? "no root element" : parsed.description());
    }
    // A tree exactly at the limit passes.
    if (Utils::XmlDepth(package.assets->document_element()) > Utils::kMaxXmlDepth) {
        refuse("The package assets description nests more than " + std::to_string(Utils::kMaxXmlDepth) + " levels");
    }
    return package;
}

}  // namespace torvane
