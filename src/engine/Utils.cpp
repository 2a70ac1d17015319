/*
 * Collects helpers for text, counters, XML, script values, angles and pictures. The counter map is
 * the one piece of state kept between calls; the other functions work from their arguments. XML
 * results are returned as owned documents, because pugixml nodes are only handles into a document
 * that must outlive them. Walks over script objects carry a visited set to survive cycles, and the
 * turning functions first bring angles into 0..360 through GetRealAngle. The picture format is
 * chosen from the file name by GetFileNameExt.
 */
#include "engine/Utils.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "platform/codec/Amf3.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/codec/Zlib.hpp"
#include "platform/js/Conversions.hpp"
#include "platform/js/ObjectRef.hpp"
#include "platform/raster/PictureCodec.hpp"

namespace torvane {

namespace {

// A fixed ASCII set, so the result does not depend on the locale as std::isspace does, and bytes
// of multi-byte characters count as non-space.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    // The view points into the caller's text, which must outlive it.
    return text;
}

// Length of the ECMAScript white space or line terminator that starts `text` (UTF-8), or 0.
std::size_t ecmaSpaceAt(std::string_view text)
{
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c == 0x09 || c == 0x0a || c == 0x0b || c == 0x0c || c == 0x0d || c == 0x20) return 1;
    if (c == 0xc2 && text.size() >= 2 && static_cast<unsigned char>(text[1]) == 0xa0) return 2;  // no-break space
    // The smallest three-byte space is U+1680, whose first byte is 0xe1, so lower lead bytes can
    // be ruled out here.
    if (text.size() < 3 || c < 0xe1) return 0;
    const auto b1 = static_cast<unsigned char>(text[1]), b2 = static_cast<unsigned char>(text[2]);
    if ((b1 & 0xc0) != 0x80 || (b2 & 0xc0) != 0x80) return 0;
    // Joins the payload bits of the three bytes: E2 80 83 gives 0x2000 + 0 + 3 = 0x2003, which
    // lies in the range of spaces below.
    const unsigned code = ((c & 0x0fu) << 12) | ((b1 & 0x3fu) << 6) | (b2 & 0x3fu);
    const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200a) || code == 0x2028 || code == 0x2029 ||
                       code == 0x202f || code == 0x205f || code == 0x3000 || code == 0xfeff;
    return space ? 3 : 0;
}

std::string_view ecmaTrimmed(std::string_view text)
{
    while (std::size_t n = ecmaSpaceAt(text)) text.remove_prefix(n);
    // Trailing: step back over whole characters that are spaces.
    for (;;) {
        std::size_t cut = 0;
        // The match must cover the whole tail of n bytes. For a no-break space, the last byte 0xa0
        // alone does not match, but C2 A0 does at n = 2, so a character is not cut in half.
        for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
            if (text.size() >= n && ecmaSpaceAt(text.substr(text.size() - n)) == n) {
                cut = n;
                break;
            }
        if (cut == 0) return text;
        text.remove_suffix(cut);
    }
}

bool isIllegal(char c)
{
    return std::find(Utils::illegalChars.begin(), Utils::illegalChars.end(), c) != Utils::illegalChars.end();
}

std::string printed(pugi::xml_node node)
{
    std::ostringstream out;
    // Raw format with an empty indent adds no line breaks or spaces, so the text holds just what
    // the node holds.
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// ECMAScript Math.round: halves go up, toward +Infinity.
double mathRound(double x)
{
    // Compares the fraction instead of taking floor(x + 0.5), since that addition can itself round
    // up: 0.49999999999999994 + 0.5 gives 1. Here -2.5 has floor -3 and fraction 0.5, so it
    // becomes -2.
    const double down = std::floor(x);
    return x - down >= 0.5 ? down + 1 : down;
}

int bestPowerOf2(int value, int maximum)
{
    // Comparing with maximum / 2 keeps the shift from overflowing, even for the largest int. A
    // value of 300 gives 512 under a maximum of 512, but 256 under a maximum of 400. Values of 1
    // or less give 1.
    int cap = 1;
    while (cap <= maximum / 2) cap <<= 1;  // largest power of two not above the maximum, so textures stay powers of two
    int p = 1;
    while (p < value && p < cap) p <<= 1;
    return std::min(p, cap);
}

}  // namespace

// --- text and names ---------------------------------------------------------------------

bool Utils::IsNullOrEmpty(Text text, Trim trim)
{
    if (!text) return true;
    return (trim == Trim::Yes ? trimmed(*text) : *text).empty();
}

bool Utils::IsNumeric(Text text)
{
    if (!text) return false;
    // Blank text is refused before the conversion, because ECMAScript turns it into 0 rather than
    // NaN.
    return !ecmaTrimmed(*text).empty() && !std::isnan(js::toNumber(*text));
}

bool Utils::Contains(Text a, Text b)
{
    const bool aEmpty = !a || a->empty(), bEmpty = !b || b->empty();
    // Null and empty are treated alike. Two empty texts match, but one empty text does not,
    // although find would report an empty b inside any a.
    if (aEmpty || bEmpty) return aEmpty && bEmpty;
    return a->find(*b) != std::string_view::npos;
}

std::string Utils::Ucfirst(std::string_view text, std::string_view joiner)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // At the last word find gives npos, which min turns into the text's size; that equality
        // ends the loop. Each space is replaced by one joiner, so "big  red" with "_" becomes
        // "Big__Red". Only ASCII letters are raised.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string part(text.substr(start, end - start));
        if (!part.empty() && part[0] >= 'a' && part[0] <= 'z') part[0] = static_cast<char>(part[0] - 'a' + 'A');
        out += part;
        if (end == text.size()) return out;
        out += joiner;
        start = end + 1;
    }
}

std::string Utils::ZeroPad(std::int64_t number, int width)
{
    // The sign stays in front of the padding: -5 to width 3 is "-05".
    std::string digits = std::to_string(number);
    // The width counts the sign too. Numbers already as wide as asked come back whole, and a width
    // of 0 or less adds nothing.
    const std::size_t sign = number < 0 ? 1 : 0;
    if (width > 0 && digits.size() < static_cast<std::size_t>(width))
        digits.insert(sign, static_cast<std::size_t>(width) - digits.size(), '0');
    return digits;
}

bool Utils::IsOperationNeeded(Text text)
{
    if (!text) return false;
    const std::string_view t = trimmed(*text);
    // True when the text does not end in an operator, a comma or an opening bracket: "a" gives
    // true and "a + " gives false. Blank text gives true, while null gave false above.
    return t.empty() || std::string_view("+-/*,([").find(t.back()) == std::string_view::npos;
}

std::optional<std::string> Utils::FormatVarName(Text text)
{
    if (!text) return std::nullopt;
    std::string name(*text);
    // Replaces byte for byte, so the name keeps its length; null stays apart from empty by coming
    // back as no value.
    std::replace_if(name.begin(), name.end(), isIllegal, '_');
    return name;
}

bool Utils::IsValidVarName(Text text) { return text && std::none_of(text->begin(), text->end(), isIllegal); }

std::string Utils::ErrorMessageFormat(std::string_view message)
{
    const std::size_t colon = message.rfind(':');
    // A message without a colon is returned as it is, before the checks for known errors below.
    if (colon == std::string_view::npos) return std::string(message);
    if (message.find("AMFChannel") != std::string_view::npos)
        return "Could not connect!\nPlease check your network settings.";
    // A failed request ("Error #2032: Stream Error. URL: http://...") shows the network text
    // alone: what follows its last colon is a piece of the address, no help to a player.
    if (message.find("Error #2032") != std::string_view::npos)
        return "Network problem / Could not reach URL. Please try again.";
    // Keeps the last part only: "Error: Load: no file " becomes "no file".
    return std::string(trimmed(message.substr(colon + 1)));
}

std::string Utils::StringCompress(std::string_view text)
{
    // This is Base64, not compression: every 3 bytes become 4 characters, so the result is longer
    // than the text. StringDeCompress reverses it.
    return codec::Base64::encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string Utils::StringDeCompress(std::string_view text)
{
    const codec::Bytes bytes = codec::Base64::decode(text);
    return {bytes.begin(), bytes.end()};
}

std::string Utils::GetFileNameExt(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return {};
    // The dot is part of the result and only the last extension counts, so "a.tar.GZ" gives ".gz".
    std::string ext(fileName.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return ext;
}

std::string Utils::RemovefileNameExt(std::string_view fileName)
{
    // Without a dot rfind gives npos, and substr then keeps the whole name.
    return std::string(fileName.substr(0, fileName.rfind('.')));
}

// --- counters ---------------------------------------------------------------------------

std::map<std::string, std::int64_t>& Utils::counters()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static std::map<std::string, std::int64_t> map;
    return map;
}

void Utils::ResetCounter(std::optional<std::string> name, std::int64_t value)
{
    // No name clears every counter, and each then starts again at 1. A named one is set so that
    // the next GetCounterInt returns exactly this value.
    if (!name)
        counters().clear();
    else
        counters()[*name] = value;
}

std::int64_t Utils::GetCounterInt(const std::string& name, std::int64_t step)
{
    // Returns the value before the step is added: a new counter with step 1 gives 1, then 2, then
    // 3. A step of 0 reads the counter, but still creates it when absent.
    auto [it, added] = counters().try_emplace(name, 1);
    const std::int64_t current = it->second;
    it->second += step;
    return current;
}

std::string Utils::GetCounter(const std::string& name) { return std::to_string(GetCounterInt(name)); }

// --- XML --------------------------------------------------------------------------------

std::unique_ptr<pugi::xml_document> Utils::StringToXml(std::string_view text)
{
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::string clean(text);
    // Removes the first byte order mark wherever it stands, not just at the start.
    if (const std::size_t at = clean.find(bom); at != std::string::npos) clean.erase(at, bom.size());
    // Line breaks go everywhere, including those inside text, where the words on either side are
    // joined without a space.
    std::erase_if(clean, [](char c) { return c == '\r' || c == '\n'; });
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = document->load_buffer(clean.data(), clean.size());
    // Input without a root element is accepted and gives a document without one, so callers must
    // check for a root. Other parse errors throw.
    if (!result && result.status != pugi::status_no_document_element)
        throw std::runtime_error(std::string("XML error: ") + result.description() + " at offset " +
                                 std::to_string(result.offset));
    return document;
}

std::string Utils::GetInnerXml(pugi::xml_node element)
{
    std::string inner;
    // Each child, text nodes included, is followed by a line break, the last one too, so the
    // result is not the exact source text.
    for (pugi::xml_node child : element.children()) inner += printed(child) + "\r\n";
    return inner;
}

std::string Utils::RemoveXmlChildsStr(pugi::xml_node element)
{
    if (!element) return {};
    pugi::xml_document copy;
    // Rebuilds the node alone in a scratch document, which leaves the caller's tree untouched. For
    // an element the copy has the name and attributes but no children or text.
    pugi::xml_node bare = copy.append_child(element.type());
    bare.set_name(element.name());
    bare.set_value(element.value());
    for (pugi::xml_attribute attribute : element.attributes()) bare.append_copy(attribute);
    return printed(bare);
}

std::unique_ptr<pugi::xml_document> Utils::RemoveXmlChilds(pugi::xml_node element)
{
    // Goes through text so that the result is a document of its own, independent of the source. A
    // null node gives empty text and so a document without a root.
    return StringToXml(RemoveXmlChildsStr(element));
}

bool Utils::XmlHasChildren(pugi::xml_node element) { return bool(element.first_child()); }

bool Utils::DeleteXmlNode(pugi::xml_node element)
{
    // The root element's parent is the document, not an element: it has no parent to leave.
    pugi::xml_node parent = element.parent();
    // The root is refused, so removing it needs another way; false also covers a null node.
    if (!element || !parent || parent.type() == pugi::node_document) return false;
    return parent.remove_child(element);
}

std::size_t Utils::XmlDepth(pugi::xml_node element)
{
    if (element.type() != pugi::node_element) return 0;
    // Walks without recursion, so deep trees cannot exhaust the stack. Here depth is the level of
    // the current node's parent: in <a><b/></a> it is 1 at b, which makes the deepest level 2.
    // Text and comments do not count as levels.
    std::size_t deepest = 1, depth = 1;
    for (pugi::xml_node at = element.first_child(); at && at != element;) {
        if (at.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
        if (at.first_child()) {
            at = at.first_child();
            ++depth;
            continue;
        }
        // Climbs until a sibling is left to visit. Stopping at the start element keeps the walk
        // out of that element's own siblings.
        while (at != element && !at.next_sibling()) {
            at = at.parent();
            --depth;
        }
        if (at != element) at = at.next_sibling();
    }
    return deepest;
}

std::unique_ptr<pugi::xml_document> Utils::ByteArrayToXml(std::span<const std::uint8_t> bytes)
{
    try {
        // Damaged data and malformed XML both end in the handler below, so callers get null
        // instead of an exception and must test for it.
        const codec::Bytes text = codec::Zlib::inflate(bytes);
        return StringToXml({reinterpret_cast<const char*>(text.data()), text.size()});
    } catch (const std::exception& e) {
        spdlog::debug("ByteArrayToXml: {}", e.what());
        return nullptr;
    }
}

// Writes the value to AMF3 bytes and reads it back, so the copy is rebuilt from those bytes and
// keeps only what the format carries.
codec::AmfValue Utils::Clone(const codec::AmfValue& value) { return codec::Amf3::read(codec::Amf3::write(value)); }

// --- bytes and collections --------------------------------------------------------------

std::vector<std::uint8_t> Utils::ConvertStringToByteArray(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::int8_t> Utils::ConvertToArray(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int8_t> out(bytes.size());
    // Keeps the bits and changes their reading: 200 becomes -56.
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
    return out;
}

void Utils::RemoveDuplicates(std::vector<std::string>& list)
{
    // Sorting is needed because unique only merges equal neighbours; the list's original order is
    // lost.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// --- script values ----------------------------------------------------------------------

namespace {

// Identity of a script object, for the visited sets that keep a cyclic graph from looping.
const void* identity(const js::Value& v) { return v.isObject() && v.ref() ? v.ref()->object() : nullptr; }

void setRecursive(const js::Value& object, std::string_view name, const js::Value& value,
                  std::unordered_set<const void*>& visited)
{
    // An object already visited is left alone, which ends cycles and also spares shared children a
    // second visit.
    if (!object.isObject() || !visited.insert(identity(object)).second) return;
    // Only an existing property is changed; objects without it are passed over, but their children
    // are still searched.
    if (object.has(name)) object.set(name, value);
    if (!object.has("numChildren") || !object.has("getChildAt")) return;
    // The count is read once, before the children are visited. A count that converts to NaN fails
    // the comparison and gives no steps.
    const double count = object.get("numChildren").toNumber();
    for (double i = 0; i < count; ++i) {
        const js::Value index(i);
        setRecursive(object.callMethod("getChildAt", std::span(&index, 1)), name, value, visited);
    }
}

}  // namespace

js::Value Utils::GetProperty(const js::Value& object, std::string_view name)
{
    if (!object.isObject() || !object.has(name)) return js::Value::null();
    return object.get(name);
}

void Utils::SetTargetPropRecursive(const js::Value& object, std::string_view name, const js::Value& value)
{
    std::unordered_set<const void*> visited;
    setRecursive(object, name, value, visited);
}

js::Value Utils::GetTargetPropRecursive(const js::Value& object, std::string_view name)
{
    std::unordered_set<const void*> visited;
    // Climbs from the object through its parents and stops at the first value that is neither null
    // nor undefined. A found false or 0 therefore ends the search.
    for (js::Value at = object; at.isObject() && visited.insert(identity(at)).second; at = at.get("parent")) {
        js::Value found = at.get(name);
        if (!found.isNullish()) return found;
    }
    return js::Value::null();
}

bool Utils::GetTargetBoolRecursive(const js::Value& object, std::string_view name)
{
    std::unordered_set<const void*> visited;
    for (js::Value at = object; at.isObject() && visited.insert(identity(at)).second; at = at.get("parent")) {
        const js::Value flag = at.get(name);
        // Only a real boolean true ends the climb. A false does not hide a true further up, and a
        // number such as 1 is not counted.
        if (flag.isBoolean() && flag.toBoolean()) return true;
    }
    return false;
}

bool Utils::CheckTolerance(const js::Value& a, const js::Value& b, double tolerance)
{
    // The type of the first value alone decides: if it is a number, the second is converted to
    // one. The limit is inclusive, and NaN on either side gives false.
    if (a.isNumber()) return std::abs(a.toNumber() - b.toNumber()) <= tolerance;
    return a.same(b);
}

// --- numbers and angles -----------------------------------------------------------------

double Utils::Round2(double number, int decimals)
{
    // The scale is a 32-bit integer power of ten, which holds up to 9 decimals.
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 9));
    // Round2(1.25, 1) computes 12.5, rounds it to 13 and returns 1.3. Negative decimals were
    // clamped to 0, so they round to whole numbers.
    return mathRound(number * scale) / scale;
}

double Utils::Transform(double value, double target, double step)
{
    // Takes a positive step and stops at the target: from 8 toward 10 by 5 gives 10, not 13. Equal
    // values stay put.
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

double Utils::GetRealAngle(double degrees)
{
    // The remainder keeps the sign of its input, so -30 stays -30 here and becomes 330 on the next
    // line.
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0) angle += 360;
    return angle >= 360 ? 0 : angle;  // -1e-20 + 360 rounds to 360
}

double Utils::CalcEulerSafeAngle(double degrees)
{
    if (degrees >= -90 && degrees <= 90) return degrees;
    const double rest = std::fmod(degrees, 180.0);
    return rest > 0 ? rest - 180 : rest + 180;
}

double Utils::AngleTransformDelta(double angle, double target, double step)
{
    const double a = GetRealAngle(angle), t = GetRealAngle(target);
    const double magnitude = std::abs(step);
    if (a == t) return -magnitude;
    // The upward distance from angle to target, wrapped: from 350 to 10 it is 20, so the step is
    // positive; from 10 to 350 it is 340, so the step is negative. A half turn goes up.
    const double up = GetRealAngle(t - a);
    return 360 - up < up ? -magnitude : magnitude;
}

double Utils::TransformAngle(double angle, double target, double step)
{
    angle = GetRealAngle(angle);
    target = GetRealAngle(target);
    if (angle < target) {
        if (target - angle < angle + 360 - target) return std::min(angle + step, target);
        // The shorter way leads down through 0. The target lies above the angle, so it can be
        // passed only after the wrap, and the clamp is needed only there.
        double turned = angle - step;
        if (turned < 0) {
            turned += 360;
            if (turned < target) turned = target;
        }
        return turned;
    }
    if (angle - target < target + 360 - angle) return std::max(angle - step, target);
    // The mirror case, up through 360: from 350 to 10, a step of 15 gives 5, while a step of 30
    // gives 20 and is held at 10. At exactly half a turn both branches take the way through the
    // wrap.
    double turned = angle + step;
    if (turned >= 360) {
        turned -= 360;
        if (turned > target) turned = target;
    }
    return turned;
}

glm::dvec3 Utils::GetAngleFromVector(const glm::dvec3& d)
{
    // Forward is +Z, Y up, rotations applied X then Y: yaw from X against Z, pitch positive
    // when looking down.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || (d.x == 0 && d.y == 0 && d.z == 0))
        return {0, 0, 0};
    constexpr double toDegrees = 180.0 / std::numbers::pi;
    const double yaw = std::atan2(d.x, d.z) * toDegrees;
    // Y is negated so that looking down is positive: (0, -1, 0) gives pitch 90 and yaw 0. Using
    // hypot keeps the pitch within -90..90 whatever the yaw.
    const double pitch = std::atan2(-d.y, std::hypot(d.x, d.z)) * toDegrees;
    return {pitch, yaw, 0};
}

// --- pictures ---------------------------------------------------------------------------

Utils::WidthHeight Utils::GetThumbWidthHeight(double width, double height, double maxWidth, double maxHeight)
{
    // The negated comparisons also reject NaN, which would pass a plain test for width <= 0.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return {};
    // The smaller ratio fits both sides and keeps the proportions: 400 x 200 into 100 x 100 uses
    // 0.25 and gives 100 x 50. The ratio is not limited to 1, so small pictures are enlarged.
    const double ratio = std::min(maxWidth / width, maxHeight / height);
    if (!std::isfinite(ratio) || ratio <= 0) return {};
    // Capped at the largest int, because converting a larger double to int is undefined.
    const auto side = [](double v) { return static_cast<int>(std::min(mathRound(v), 2147483647.0)); };
    return {side(width * ratio), side(height * ratio)};
}

Utils::WidthHeight Utils::GetBestPowerOf2WidthHeight(int width, int height, int maxWidth, int maxHeight)
{
    // Each side is chosen on its own, so the proportions of the picture may change.
    return {bestPowerOf2(width, maxWidth), bestPowerOf2(height, maxHeight)};
}

raster::Picture Utils::BitmapDataScale(const raster::Picture& picture, int width, int height, bool transparent)
{
    return raster::PictureScaler::scale(picture, width, height,
                                        transparent ? raster::Background::Transparent : raster::Background::Opaque);
}

std::vector<std::uint8_t> Utils::ConvertBitmapToByteArray(const raster::Picture& picture, std::string_view fileName)
{
    // The extension is already in lower case, so "A.JPG" gives JPEG too; every other name, with or
    // without an extension, gives PNG.
    if (GetFileNameExt(fileName) == ".jpg") return raster::PictureCodec::encodeJpeg(picture, kJpegQuality);
    return raster::PictureCodec::encodePng(picture);
}

}  // namespace torvane
