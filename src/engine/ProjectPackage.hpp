#pragma once

#include <memory>

#include <pugixml.hpp>

#include "platform/codec/Bytes.hpp"
#include "platform/codec/RawBytes.hpp"

namespace torvane {

// The project package `bin.dat`: one zlib stream holding one AMF3 object whose member "data"
// is the program (header and program text, PackageScript, as the compiler wrapper hands it out) and
// whose member "assets" is the assets description as XML. The writer is the authoring road;
// the reader is the player's, and refuses every damaged form with a PackageError.
class ProjectPackage {
public:
    static constexpr const char* fileName = "bin.dat";

    // Package bytes of `data` and the document `assets` (its root element and subtree).
    static codec::Bytes write(codec::ByteView data, pugi::xml_node assets);

    // Throws PackageError naming what is wrong: no bytes, bytes that do not inflate, content
    // that is no AMF3 object, a missing or mistyped member, or an assets text that is not XML
    // or nests deeper than Utils::kMaxXmlDepth.
    // The program's header is left to the compiler wrapper, which owns its checks.
    static ProjectPackage read(codec::ByteView bytes);

    // The inflated package, read once into one buffer; the program is a view into it, so
    // moving the package or handing `content` on keeps `data` valid.
    std::shared_ptr<const codec::RawBytes> content;
    codec::ByteView data;
    std::unique_ptr<pugi::xml_document> assets;
};

}  // namespace torvane
