/*
 * Turns raw text into pieces that can be pasted into generated script source: escaped string
 * bodies, checked names and numbers. The quoting forms share one bytewise escaping loop, whose
 * result then goes through the line separator pass. The name checks decode UTF-8 and classify code
 * points with ICU. No state is kept, so calls may come in any order.
 */
#include "script/ScriptLiteral.hpp"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "engine/Utils.hpp"
#include "platform/js/Conversions.hpp"

namespace torvane {

namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

bool isIdentifierStart(UChar32 c)
{
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    // The script engine's letters: the Unicode letter classes and letter numbers.
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_LETTER_NUMBER: return true;
    default: return false;
    }
}

bool isIdentifierPart(UChar32 c)
{
    if (isIdentifierStart(c) || (c >= '0' && c <= '9')) return true;
    // The allowed ASCII characters were accepted above, so ICU is asked only about code points
    // from 0x80 up.
    if (c < 0x80) return false;
    switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return true;
    default: return false;
    }
}

// Only the delimiting quote is escaped: with `'`, the text it's becomes it\'s, while a double
// quote passes unchanged. Bytes of multi-byte UTF-8 characters never equal an ASCII character, so
// they are copied whole.
std::string escape(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c == quote) out += '\\';
            out += c;
        }
    }
    // Runs last, because the loop above would double the backslashes this pass adds.
    return ScriptLiteral::EscapeLineSeparators(out);
}

}  // namespace

std::string ScriptLiteral::FormatStringValue(std::optional<std::string_view> text)
{
    return text ? escape(*text, '\'') : std::string();
}

std::string ScriptLiteral::Quoted(std::string_view text) { return "'" + escape(text, '\'') + "'"; }

std::string ScriptLiteral::DoubleQuoted(std::string_view text) { return "\"" + escape(text, '"') + "\""; }

std::string ScriptLiteral::EscapeLineSeparators(std::string_view text)
{
    // Both separators begin with the byte E2, so text without it needs no scan.
    if (text.find('\xE2') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(kLineSeparator)) {
            out += "\\u2028";
            // The separator has three bytes: two are skipped here, the third by the loop's own
            // increment.
            i += 2;
        } else if (rest.starts_with(kParagraphSeparator)) {
            out += "\\u2029";
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool ScriptLiteral::IsIdentifier(std::string_view text)
{
    // U8_NEXT works with signed 32-bit offsets, so longer text is refused before the cast.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        // Read before U8_NEXT, which moves `i` past the character.
        const bool first = i == 0;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // A byte sequence that is no UTF-8 reads as a negative code point.
        if (c < 0 || !(first ? isIdentifierStart(c) : isIdentifierPart(c))) return false;
    }
    return true;
}

bool ScriptLiteral::IsDottedName(std::string_view text)
{
    for (;;) {
        const std::size_t point = text.find('.');
        // `.a`, `a.` and `a..b` each leave an empty part, which IsIdentifier refuses.
        if (!IsIdentifier(text.substr(0, point))) return false;
        if (point == std::string_view::npos) return true;
        text.remove_prefix(point + 1);
    }
}

std::optional<std::string> ScriptLiteral::Number(std::string_view text)
{
    if (!Utils::IsNumeric(text)) return std::nullopt;
    return js::numberToString(js::toNumber(text));
}

std::string ScriptLiteral::NumberOr(std::optional<std::string_view> text, std::string_view fallback)
{
    if (text)
        if (auto number = Number(*text)) return *number;
    // The fallback goes out as given, without a check that it is a number.
    return std::string(fallback);
}

std::string ScriptLiteral::Trim(std::string_view text)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace torvane
