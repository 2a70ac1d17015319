/*
 * Evaluates script expressions against a MyMath object installed as the global "math", so argument
 * conversion and the script wrapper are tested together with the arithmetic. SetUp installs the
 * wrapper before each test. The projection callback is a fixed formula, which makes the results of
 * unproject predictable.
 */
#include "engine/MyMath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/js/Heap.hpp"
#include "platform/js/ScriptError.hpp"

namespace torvane {
namespace {

class MyMathTest : public ::testing::Test {
protected:
    void SetUp() override { heap.defineGlobal("math", math.wrapper(heap)); }
    double eval(const std::string& expression) { return heap.evaluate(expression).toNumber(); }

    js::Heap heap;
    // Each axis is changed differently, so a swapped or dropped coordinate shows up in the result.
    MyMath math{[](double x, double y, double z) { return glm::dvec3(x * 2, y * 3, z - 1); }};
};

TEST_F(MyMathTest, OperationsGiveTheirTableResults)
{
    const double pi = std::numbers::pi;
    // sin, cos and tan take degrees, while the inverse functions return radians: sin(90) is 1, but
    // asin(1) is pi / 2. round takes halves upwards, so -2.5 gives -2; 0.49999999999999994 must
    // give 0, although adding 0.5 to it and flooring would give 1. mod keeps the sign of the
    // dividend.
    struct Case {
        const char* expression;
        double expected;
    } cases[] = {
        {"math.PI()", pi},
        {"math.E()", std::numbers::e},
        {"math.sin(90)", 1},
        {"math.sin(30)", 0.5},
        {"math.cos(180)", -1},
        {"math.tan(45)", 1},
        {"math.asin(1)", pi / 2},
        {"math.acos(-1)", pi},
        {"math.atan(1)", pi / 4},
        {"math.atan2(1, 0)", pi / 2},
        {"math.atan2(0, -1)", pi},
        {"math.abs(-3.5)", 3.5},
        {"math.floor(-1.5)", -2},
        {"math.ceil(1.2)", 2},
        {"math.sqrt(16)", 4},
        {"math.exp(0)", 1},
        {"math.log(math.E())", 1},
        {"math.round(-2.5)", -2},
        {"math.round(2.5)", 3},
        {"math.round(0.49999999999999994)", 0},
        {"math.max(-5, -3)", -3},
        {"math.min(3, 5)", 3},
        {"math.max(1, 2, 7)", 7},
        {"math.min(4, 9, -1, 3)", -1},
        {"math.div(7, 2)", 3.5},
        {"math.mul(-3, 4)", -12},
        {"math.mod(-7, 3)", -1},
        {"math.mod(7, -3)", 1},
        {"math.pow(2, 10)", 1024},
        {"math.distance(0, 0, 0, 3, 4, 12)", 13},
        {"math.distance(1, 1, 1, 1, 1, 1)", 0},
        {"math.angleBetween(1, 0, 0, 0, 5, 0)", pi / 2},
        {"math.angleBetween(2, 2, 0, 1, 1, 0)", 0},
        {"math.angleBetween(1, 0, 0, -3, 0, 0)", pi},
    };
    for (const Case& c : cases) EXPECT_NEAR(eval(c.expression), c.expected, 1e-12) << c.expression;
}

TEST_F(MyMathTest, NaNAndZeroLengthsGiveNoNumber)
{
    // A NaN, a missing argument or text that is no number makes the whole result NaN. Both pow
    // cases differ from the C library, whose pow returns 1 for them.
    for (const char* expression : {"math.max(1, NaN, 3)", "math.min('x', 2)", "math.sin()", "math.pow(1, NaN)",
                                   "math.pow(-1, Infinity)", "math.angleBetween(0, 0, 0, 1, 0, 0)"}) {
        EXPECT_TRUE(std::isnan(eval(expression))) << expression;
    }
    EXPECT_EQ(eval("math.max(2, '10')"), 10) << "arguments convert as numbers";
}

TEST_F(MyMathTest, RandomStaysWithinTheUnitInterval)
{
    const js::Value values = heap.evaluate("var out = []; for (var i = 0; i < 2000; ++i) out.push(math.random()); out");
    // The limits start at the wrong ends so that the draws pull them apart. The chance that 2000
    // uniform draws all miss the lowest twentieth is below 1e-44.
    double low = 1, high = 0;
    for (std::uint32_t i = 0; i < values.length(); ++i) {
        const double v = values.get(i).toNumber();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 0);
    EXPECT_LT(high, 1);
    EXPECT_LT(low, 0.05);
    EXPECT_GT(high, 0.95);
}

TEST_F(MyMathTest, UnprojectAsksTheViewAndDepthDefaultsToZero)
{
    // The callback turns (1, 2, 0) into (2, 6, -1); the weights 100, 10 and -1 fold the three
    // coordinates into one number, 261.
    EXPECT_EQ(eval("var p = math.unproject(1, 2); p.x * 100 + p.y * 10 - p.z"), 200 + 60 + 1);
    EXPECT_EQ(eval("math.unproject(1, 2, 5).z"), 4);

    MyMath viewless;
    heap.defineGlobal("viewless", viewless.wrapper(heap));
    EXPECT_THROW(heap.evaluate("viewless.unproject(1, 2)"), js::ScriptError);
}

}  // namespace
}  // namespace torvane
