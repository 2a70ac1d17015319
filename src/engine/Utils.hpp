#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <pugixml.hpp>

#include "platform/codec/AmfValue.hpp"
#include "platform/js/Value.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/raster/PictureScaler.hpp"

namespace torvane {

// Static helpers shared by every subsystem: text tests, generated-name counters, the alert
// error-text formatter, XML node operations, pictures and angle arithmetic for smooth turning.
// A text argument that may be null is a std::optional; std::nullopt plays null.
class Utils {
public:
    using Text = std::optional<std::string_view>;
    enum class Trim { No, Yes };

    static constexpr double epsilon = 1e-8;
    static constexpr int kJpegQuality = 80;
    // Characters a generated variable name may not hold, in the order FormatVarName replaces them.
    static constexpr std::array<char, 28> illegalChars = {' ', '.', '/', '\\', '"', '\'', '`', '!', '@', '#',
                                                          '$', '%', '^', '&',  '*', '(',  ')', '-', '+', '[',
                                                          ']', '{', '}', '|',  '?', '<',  '>', ','};

    // Text and names.
    static bool IsNullOrEmpty(Text text, Trim trim = Trim::No);
    // Reads as a number by the script's own rules: " 12 ", "1e3" and "0x1A" do; "1,5" does not.
    static bool IsNumeric(Text text);
    static bool Contains(Text a, Text b);
    static std::string Ucfirst(std::string_view text, std::string_view joiner = " ");
    static std::string ZeroPad(std::int64_t number, int width);
    static bool IsOperationNeeded(Text text);
    static std::optional<std::string> FormatVarName(Text text);
    static bool IsValidVarName(Text text);
    static std::string ErrorMessageFormat(std::string_view message);
    // Base64 of the text's bytes and back; no compression is done. StringDeCompress throws
    // codec::DecodeError for text that is not Base64.
    static std::string StringCompress(std::string_view text);
    static std::string StringDeCompress(std::string_view text);
    // From the last full stop on, lower-cased: "a.JPG" gives ".jpg".
    static std::string GetFileNameExt(std::string_view fileName);
    static std::string RemovefileNameExt(std::string_view fileName);

    // Counters behind generated names.
    static void ResetCounter(std::optional<std::string> name = std::nullopt, std::int64_t value = 1);
    static std::int64_t GetCounterInt(const std::string& name, std::int64_t step = 1);
    static std::string GetCounter(const std::string& name);

    // XML. StringToXml throws std::runtime_error for text that is not well-formed XML.
    static std::unique_ptr<pugi::xml_document> StringToXml(std::string_view text);
    static std::string GetInnerXml(pugi::xml_node element);
    static std::string RemoveXmlChildsStr(pugi::xml_node element);
    static std::unique_ptr<pugi::xml_document> RemoveXmlChilds(pugi::xml_node element);
    static bool XmlHasChildren(pugi::xml_node element);
    static bool DeleteXmlNode(pugi::xml_node element);
    // Project documents and assets descriptions nest at most this many element levels; deeper
    // ones are refused before anything walks them.
    static constexpr std::size_t kMaxXmlDepth = 256;
    // Element levels from `element` down, itself counted (a lone element is 1), without recursion.
    static std::size_t XmlDepth(pugi::xml_node element);

    // A zlib stream inflated and parsed as XML; nullptr for a damaged stream or bad XML.
    static std::unique_ptr<pugi::xml_document> ByteArrayToXml(std::span<const std::uint8_t> bytes);

    // Deep copies through an AMF3 round trip: shared nodes stay shared within the copy, and
    // nothing of the copy is shared with the original.
    static codec::AmfValue Clone(const codec::AmfValue& value);
    static codec::AmfValue ConvertToByteArray(const codec::AmfValue& value) { return Clone(value); }

    // Bytes and collections.
    static std::vector<std::uint8_t> ConvertStringToByteArray(std::string_view text);
    static std::vector<std::int8_t> ConvertToArray(const std::vector<std::uint8_t>& bytes);
    template <typename Collection>
    static std::optional<typename Collection::value_type> FirstOrDefault(const Collection& collection)
    {
        for (const auto& value : collection) return value;
        return std::nullopt;
    }
    static void RemoveDuplicates(std::vector<std::string>& list);

    // Script values. Children are what `numChildren` and `getChildAt` offer; ancestors are
    // the `parent` chain. A chain or tree that leads back to an object already visited stops
    // there.
    static bool IsNumericType(const js::Value& value) { return value.isNumber(); }
    static js::Value GetProperty(const js::Value& object, std::string_view name);
    static void SetTargetPropRecursive(const js::Value& object, std::string_view name, const js::Value& value);
    static js::Value GetTargetPropRecursive(const js::Value& object, std::string_view name);
    static bool GetTargetBoolRecursive(const js::Value& object, std::string_view name);
    static bool CheckTolerance(const js::Value& a, const js::Value& b, double tolerance);

    // Numbers and angles (degrees).
    static double Round2(double number, int decimals = 2);
    static double NotZeroValue(double number) { return number == 0 ? epsilon : number; }
    static double Transform(double value, double target, double step);
    static double GetRealAngle(double degrees);
    static double CalcEulerSafeAngle(double degrees);
    static double AngleTransformDelta(double angle, double target, double step);
    static double TransformAngle(double angle, double target, double step);
    // Rotation per axis (X, Y, Z) that turns a mesh's forward axis (+Z) toward the direction.
    static glm::dvec3 GetAngleFromVector(const glm::dvec3& direction);

    // Pictures.
    struct WidthHeight {
        int width = 0;
        int height = 0;
        friend bool operator==(const WidthHeight&, const WidthHeight&) = default;
    };
    static WidthHeight GetThumbWidthHeight(double width, double height, double maxWidth, double maxHeight);
    static WidthHeight GetBestPowerOf2WidthHeight(int width, int height, int maxWidth = 2048, int maxHeight = 2048);
    static raster::Picture BitmapDataScale(const raster::Picture& picture, int width, int height,
                                           bool transparent = false);
    static std::vector<std::uint8_t> ConvertBitmapToByteArray(const raster::Picture& picture,
                                                              std::string_view fileName);

    // Host page: the player runs in no web page.
    static std::string BrowserInfo() { return {}; }
    static void AllowDomain(std::string_view) {}

private:
    static std::map<std::string, std::int64_t>& counters();
};

}  // namespace torvane
