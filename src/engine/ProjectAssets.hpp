#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace torvane {

class IntelliSenseUtils;

// The assets description of a project (the second member of the package and the player's held
// document) and the list of files it names.
class ProjectAssets {
public:
    // In the order GetAssetFiles visits them.
    static constexpr std::array<const char*, 20> assetAttributes = {"fileName",
                                                                    "picture",
                                                                    "left",
                                                                    "right",
                                                                    "front",
                                                                    "back",
                                                                    "top",
                                                                    "bottom",
                                                                    "reflectionPicture",
                                                                    "beachPicture",
                                                                    "grassPicture",
                                                                    "rockPicture",
                                                                    "blendPicture",
                                                                    "texturePicture",
                                                                    "heightMap",
                                                                    "normalsPicture",
                                                                    "normalMap",
                                                                    "specularMap",
                                                                    "lightMap",
                                                                    "secondaryUV"};
    static constexpr std::array<const char*, 8> allowedExtensions = {".jpg", ".png",     ".mp3",     ".obj",
                                                                     ".3ds", ".md5mesh", ".md5anim", ".awd"};

    static bool IsAllowedFileExtention(std::string_view fileName);

    // Root `Plintor` with the project's `guid`, then a copy of every element at any depth whose
    // command has `hasAssets` set, in document order and flattened (an asset element inside
    // another is there twice), then `extra` when given. The project is left untouched.
    static std::unique_ptr<pugi::xml_document> GetAssetsXml(pugi::xml_node projectRoot, IntelliSenseUtils& schema,
                                                            pugi::xml_node extra = {});

    // Sorted, distinct, lower-cased file names of the description's asset attributes with an
    // allowed extension, without those in `leaveOut`.
    static std::vector<std::string> GetAssetFiles(pugi::xml_node descriptionRoot,
                                                  const std::vector<std::string>& leaveOut = {});
};

}  // namespace torvane
