/*
 * Tables of inputs and expected results pin text-to-number, number-to-text and 32-bit integer
 * conversion to JavaScript's rules. Each loop streams the failing input into its message, so a bad
 * row can be told from the others. The conversions are free functions called without a heap, and
 * no row depends on another.
 */
#include "platform/js/Conversions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvane::js {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Conversions, StringToNumberFollowsTheGrammar)
{
    struct Case {
        const char* text;
        double expected;  // NaN: expect NaN
    };
    // The no-break space row is split into two literals because a hex escape takes every hex digit
    // after it: "\xA07" would be read as one oversized escape. A sign is accepted before a decimal
    // but not before a 0x prefix.
    const Case cases[] = {
        {"0x1A", 26},
        {"0X1a", 26},
        {" 12 ", 12},
        {"", 0},
        {"   ", 0},
        {"\t\n12\r\n", 12},
        {"\xC2\xA0"
         "7\xE3\x80\x80",
         7},
        {"1,5", kNaN},
        {"1.5", 1.5},
        {"-1.5", -1.5},
        {"+2", 2},
        {".5", 0.5},
        {"5.", 5},
        {"+.5e1", 5},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"00012", 12},
        {"Infinity", kInf},
        {"-Infinity", -kInf},
        {"inf", kNaN},
        {"NaN", kNaN},
        {"1e", kNaN},
        {".", kNaN},
        {"+", kNaN},
        {"-0x1A", kNaN},
        {"0x", kNaN},
        {"0x1.8", kNaN},
        {"0o17", 15},
        {"0b101", 5},
        {"0b102", kNaN},
        {"1_0", kNaN},
        {"12px", kNaN},
        {"1e1000", kInf},
        {"1e-1000", 0},
        {"-1e1000", -kInf},
        {"0x1FFFFFFFFFFFFF", 9007199254740991.0},
    };
    for (const Case& c : cases) {
        const double got = toNumber(c.text);
        // NaN compares unequal to everything, itself included, so EXPECT_EQ could not check these
        // rows.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" gave " << got;
        else
            EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
    }
    // -0 == 0 holds, so a table row would pass even if the sign were lost.
    EXPECT_TRUE(std::signbit(toNumber("-0")));
}

TEST(Conversions, NumberToStringIsShortestForm)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The rows sit on both sides of the switch to exponent form: 123456789012345680000 is written
    // out but 1e21 is not, and 1e-6 stays decimal while 1e-7 does not.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
        {1, "1"},
        {-42, "-42"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.5, "1.5"},
        {100, "100"},
        {1e21, "1e+21"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {123e-20, "1.23e-18"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {4294967296.0, "4294967296"},
        {-1.25e30, "-1.25e+30"},
    };
    for (const Case& c : cases) EXPECT_EQ(numberToString(c.value), c.expected) << c.value;
}

TEST(Conversions, ToInt32AndToUint32WrapModulo2To32)
{
    struct Case {
        double value;
        std::int32_t int32;
        std::uint32_t uint32;
    };
    // The fraction is dropped first, then the value wraps: 4294967297.5 becomes 4294967297, less
    // 2^32 gives 1. For -1e20 the unsigned result is 4294967296 - 1661992960 = 2632974336. The
    // lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {0, 0, 0},
        {-0.0, 0, 0},
        {kNaN, 0, 0},
        {kInf, 0, 0},
        {-kInf, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, 4294967295u},
        {-1, -1, 4294967295u},
        {2147483647, 2147483647, 2147483647u},
        {2147483648.0, -2147483647 - 1, 2147483648u},
        {4294967295.0, -1, 4294967295u},
        {4294967296.0, 0, 0},
        {4294967297.5, 1, 1},
        {-4294967297.0, -1, 4294967295u},
        {1e20, 1661992960, 1661992960u},
        {-1e20, -1661992960, 2632974336u},
        {9007199254740993.0, 0, 0},  // 2^53 + 1 rounds to 2^53
        {1.7976931348623157e308, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toInt32(c.value), c.int32) << c.value;
        EXPECT_EQ(toUint32(c.value), c.uint32) << c.value;
    }
}

}  // namespace
}  // namespace torvane::js
