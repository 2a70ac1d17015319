/*
 * Calls MyString from script, where it is the global "string", and compares each result as text.
 * The last test also calls format directly from C++.
 */
#include "engine/MyString.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

class MyStringTest : public ::testing::Test {
protected:
    void SetUp() override { heap.defineGlobal("string", text.wrapper(heap)); }
    js::Value eval(const std::string& expression) { return heap.evaluate(expression); }

    js::Heap heap;
    MyString text;
};

TEST_F(MyStringTest, OperationsGiveTheirTableResults)
{
    // Comparing text lets one table hold strings, numbers, NaN and null. replace changes every
    // occurrence and takes its search text literally: as a pattern, '.' would match the digits
    // too. match does read a pattern, and its result shows only the first hit. The clef's second
    // unit is 0xDD1E, which is 56606.
    struct Case {
        const char* expression;
        const char* expected;  // the result's text
    } cases[] = {
        {"string.charAt('abc', 1)", "b"},
        {"string.charAt('abc', 5)", ""},
        {"string.charCodeAt('abc', 0)", "97"},
        {"string.charCodeAt('abc', 3)", "NaN"},
        {"string.concat('ab', 3)", "ab3"},
        {"string.fromCharCode(65)", "A"},
        {"string.indexOf('banana', 'an')", "1"},
        {"string.indexOf('banana', 'an', 2)", "3"},
        {"string.indexOf('banana', 'x')", "-1"},
        {"string.lastIndexOf('banana', 'an')", "3"},
        {"string.match('a1b22', '[0-9]+')", "1"},
        {"string.match('abc', '[0-9]')", "null"},
        {"string.replace('a-b-c', '-', '+')", "a+b+c"},
        {"string.replace('1.2.3', '.', '')", "123"},
        {"string.split('a,b,c', ',').length", "3"},
        {"string.substr('abcdef', 2, 3)", "cde"},
        {"string.substring('abcdef', 1, 3)", "bc"},
        {"string.substring('abcdef', 4)", "ef"},
        {"string.toLowerCase('AbC')", "abc"},
        {"string.toUpperCase('name')", "NAME"},
        {"string.join([1, 2, 3])", "123"},
        {"string.join([1, 2, 3], '-')", "1-2-3"},
        // 16-bit code units: the clef (U+1D11E) is two units long.
        {"string.charCodeAt('\\ud834\\udd1e', 1)", "56606"},
        {"string.substring('x\\ud834\\udd1ey', 3)", "y"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expression).toString(), c.expected) << c.expression;
}

TEST_F(MyStringTest, FormatTurnsAWrittenBackslashNIntoALineFeed)
{
    // The script parser turns each doubled backslash into one, so format receives a backslash
    // followed by n, not a line feed.
    EXPECT_EQ(eval(R"(string.format('one\\ntwo\\n'))").toString(), "one\ntwo\n");
    // Only the backslash directly before the n is used up; the one ahead of it stays.
    EXPECT_EQ(MyString::format("a\\\\nb"), "a\\\nb");
    EXPECT_EQ(MyString::format("trailing\\"), "trailing\\");
    EXPECT_EQ(MyString::format("\\t stays"), "\\t stays");
}

}  // namespace
}  // namespace torvane
