#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// The forms in which a project's attribute text may enter a generated program: a quoted and
// escaped text, a number in its shortest form, or a name whose every dotted part is an
// identifier. Nothing else of a document is spliced into a program.
class ScriptLiteral {
public:
    // Escaped for a single-quoted literal: backslashes doubled, quotes, line feeds, carriage
    // returns and the two Unicode line separators (which end a script line too) escaped.
    static std::string FormatStringValue(std::optional<std::string_view> text);
    // "'" + FormatStringValue + "'".
    static std::string Quoted(std::string_view text);
    // The same for a double-quoted literal.
    static std::string DoubleQuoted(std::string_view text);
    // The line separators escaped in text that is already escaped otherwise.
    static std::string EscapeLineSeparators(std::string_view text);

    // [A-Za-z_$][A-Za-z0-9_$]*.
    static bool IsIdentifier(std::string_view text);
    // One or more identifiers joined by single points.
    static bool IsDottedName(std::string_view text);

    // The number the text reads as, in its shortest form; none when it reads as no number.
    static std::optional<std::string> Number(std::string_view text);
    // Number, or `fallback` when the text is absent or reads as no number.
    static std::string NumberOr(std::optional<std::string_view> text, std::string_view fallback);
    static std::string Trim(std::string_view text);
};

}  // namespace torvane
