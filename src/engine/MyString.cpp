/*
 * Gives scripts a set of text functions, mostly by forwarding to the String.prototype or
 * Array.prototype function of the same name, found through the heap's global object. Each table
 * entry ignores its MyString instance, reads the text from argument 0 and hands later arguments
 * on, so no state is kept between calls. `concat` and `format` work on C++ strings instead, and
 * `replace` is put together from split and join.
 */
#include "engine/MyString.hpp"

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

// String.prototype[name] called on the text of the first argument.
js::Value onText(const js::CallArgs& args, const char* name, std::initializer_list<js::Value> rest)
{
    // Looked up anew on each call, so a prototype function that a script has replaced is the one
    // that runs.
    const js::Value method = args.heap().global().get("String").get("prototype").get(name);
    const std::vector<js::Value> params(rest);
    const js::Value& text = args[0];
    // Other values become text first: the number 12 is worked on as "12".
    return method.callWith(text.isString() ? text : js::Value(text.toString()), params);
}

}  // namespace

const js::ClassTable& MyString::table()
{
    using S = MyString;
    using A = const js::CallArgs&;
    static const js::ClassTable t =
        js::ClassBuilder<S>("MyString")
            .method("charAt", [](S&, A a) { return onText(a, "charAt", {a[1]}); })
            .method("charCodeAt", [](S&, A a) { return onText(a, "charCodeAt", {a[1]}); })
            .method("concat", [](S&, A a) { return a[0].toString() + a[1].toString(); })
            .method("fromCharCode",
                    [](S&, A a) {
                        const js::Value params[] = {a[0]};
                        return a.heap().global().get("String").callMethod("fromCharCode", params);
                    })
            .method("indexOf",
                    [](S&, A a) {
                        // An omitted start index is passed on as 0.
                        return onText(a, "indexOf", {a[1], a[2].isUndefined() ? js::Value(0) : a[2]});
                    })
            .method("lastIndexOf", [](S&, A a) { return onText(a, "lastIndexOf", {a[1]}); })
            .method("match", [](S&, A a) { return onText(a, "match", {a[1]}); })
            .method("replace",
                    [](S&, A a) {
                        // Plain text, every occurrence: split at `find`, join with `with`.
                        const js::Value pieces = onText(a, "split", {js::Value(a[1].toString())});
                        // As a join separator the replacement is taken literally, so "$&" has no
                        // special meaning. With "a-b-c", "-" and "+", split gives a, b, c and join
                        // gives "a+b+c".
                        const js::Value with[] = {js::Value(a[2].toString())};
                        return pieces.callMethod("join", with);
                    })
            .method("split", [](S&, A a) { return onText(a, "split", {a[1]}); })
            .method("substr",
                    [](S&, A a) {
                        // The second number is a length here but an end index in `substring`: for
                        // "abcdef" with 2 and 3, `substr` gives "cde" and `substring` gives "c".
                        return onText(a, "substr", {a[1], a[2]});
                    })
            .method("substring",
                    [](S&, A a) {
                        return onText(a, "substring", {a[1], a[2]});
                    })
            .method("toLowerCase", [](S&, A a) { return onText(a, "toLowerCase", {}); })
            .method("toUpperCase", [](S&, A a) { return onText(a, "toUpperCase", {}); })
            .method("format", [](S&, A a) { return format(a[0].toString()); })
            .method("join",
                    [](S&, A a) {
                        const js::Value join = a.heap().global().get("Array").get("prototype").get("join");
                        // An omitted separator becomes empty text, not the comma that
                        // Array.prototype.join would use: [1, 2] gives "12".
                        const js::Value separator[] = {a[1].isUndefined() ? js::Value("") : a[1]};
                        return join.callWith(a[0], separator);
                    })
            .build();
    return t;
}

std::string MyString::format(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bounds test comes before the look ahead, so a backslash at the very end is copied as
        // it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace torvane
