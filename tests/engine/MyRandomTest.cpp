/*
 * Draws from seeded and unseeded generators and checks bounds, repeatability and spread in three
 * modes: real numbers, integers and a shuffled list of unique numbers. Clean has to come first,
 * because until then the bounds are unset and a draw gives NaN. With unique numbers on, setting
 * the upper bound or the mode again deals a new list from the same generator.
 */
#include "engine/MyRandom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/js/Heap.hpp"

namespace torvane {
namespace {

std::vector<double> draw(MyRandom& r, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(r.random());
    return out;
}

TEST(MyRandomTest, NoNumberUntilBoundsAreSet)
{
    MyRandom r;
    EXPECT_TRUE(std::isnan(r.random()));
    js::Heap heap;
    heap.defineGlobal("random", r.wrapper(heap));
    EXPECT_TRUE(heap.evaluate("random.min === undefined && random.max === undefined").toBoolean());

    heap.evaluate("random.Clean()");
    EXPECT_EQ(r.min(), 0);
    EXPECT_EQ(r.max(), 1);
    // In script, random is a property: reading it draws a number, with no call.
    const double v = heap.evaluate("random.random").toNumber();
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1);
}

TEST(MyRandomTest, SeededSequencesRepeat)
{
    MyRandom a(1234), b(1234), other(1235);
    for (MyRandom* r : {&a, &b, &other}) r->Clean();
    const std::vector<double> first = draw(a, 50);
    EXPECT_EQ(first, draw(b, 50));
    EXPECT_NE(first, draw(other, 50));

    // Clean resets bounds and modes, not the generator: the sequence goes on.
    MyRandom cleaned(1234);
    cleaned.Clean();
    std::vector<double> halves = draw(cleaned, 25);
    cleaned.Clean();
    for (double v : draw(cleaned, 25)) halves.push_back(v);
    EXPECT_EQ(halves, first);

    // Reseeding restarts the sequence, but only while unique numbers are on.
    MyRandom c(1234);
    c.Clean();
    c.setSeed(99);
    EXPECT_EQ(draw(c, 50), first) << "a seed set without unique numbers changes nothing";

    // The generators start from different seeds, so equal lists can only come from setSeed(42).
    // The seed must follow setUniqueNumbers(true) to take effect, and setMax then replaces the
    // lists dealt from the old seeds.
    MyRandom d(7), e(8);
    for (MyRandom* r : {&d, &e}) {
        r->Clean();
        r->setUniqueNumbers(true);
        r->setSeed(42);
        r->setMax(20);  // rebuilds the list from the reseeded generator
    }
    EXPECT_EQ(d.uniqueList(), e.uniqueList());
}

TEST(MyRandomTest, IntegersAreUniformOverTheWholeRange)
{
    MyRandom r(5);
    r.Clean();
    r.setMin(1);
    r.setMax(6);
    r.setIntegerNumbers(true);
    constexpr int draws = 60000;
    std::map<double, int> counts;
    for (double v : draw(r, draws)) ++counts[v];
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts.begin()->first, 1);
    EXPECT_EQ(counts.rbegin()->first, 6);
    // Each face expects 10000 (sd about 91); the ends get no less than the middle.
    for (const auto& [face, n] : counts) EXPECT_NEAR(n, draws / 6, 500) << "face " << face;

    // Swapped bounds must still give the same six faces. The chance that 600 draws miss a given
    // face is (5 / 6)^600, about 3e-48.
    r.setMin(6);
    r.setMax(1);
    std::set<double> reversed;
    for (double v : draw(r, 600)) reversed.insert(v);
    EXPECT_EQ(reversed, (std::set<double>{1, 2, 3, 4, 5, 6}));
}

TEST(MyRandomTest, RealValuesStayBetweenMinAndMax)
{
    MyRandom r;
    r.Clean();
    r.setMin(-2);
    r.setMax(3);
    for (double v : draw(r, 1000)) {
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);
    }
}

TEST(MyRandomTest, UniqueNumbersDealEveryValueOnceThenRepeatTheOrder)
{
    MyRandom r(3);
    r.Clean();
    r.setUniqueNumbers(true);
    // The bounds change after the mode is switched on, so the list has to follow them for the
    // draws below to come out as 1, 2 and 3.
    r.setMin(1);
    r.setMax(3);
    const std::vector<double> round = draw(r, 3);
    std::vector<double> sorted = round;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3}));
    // Past its end the list starts again in the same order, without a new shuffle.
    EXPECT_EQ(draw(r, 3), round);
    EXPECT_EQ(draw(r, 3), round);
}

TEST(MyRandomTest, ShuffleReachesEveryOrder)
{
    MyRandom r(11);
    r.Clean();
    r.setMin(1);
    r.setMax(3);
    std::map<std::vector<double>, int> orders;
    for (int i = 0; i < 6000; ++i) {
        r.setUniqueNumbers(true);  // each set deals a fresh shuffle
        ++orders[r.uniqueList()];
    }
    ASSERT_EQ(orders.size(), 6u);
    // Three values have six orders, so 6000 shuffles expect 1000 of each. The standard deviation
    // is about 29, which makes 150 roughly five of them: wide enough for chance, narrow enough to
    // expose a biased shuffle.
    for (const auto& [order, n] : orders) EXPECT_NEAR(n, 1000, 150);
}

TEST(MyRandomTest, EmptyOrRefusedUniqueListsGiveMin)
{
    MyRandom r;
    r.Clean();
    r.setUniqueNumbers(true);
    r.setMin(5);
    r.setMax(3);  // below min - 1
    EXPECT_TRUE(r.uniqueList().empty());
    EXPECT_EQ(r.random(), 5);

    r.setMin(0);
    // The range 0 to cap - 1 holds exactly as many numbers as the cap allows and is still built.
    // One more number empties the whole list instead of cutting it short, and draws then give min.
    r.setMax(static_cast<double>(MyRandom::maxUniqueNumbers) - 1);
    EXPECT_EQ(r.uniqueList().size(), MyRandom::maxUniqueNumbers);
    r.setMax(static_cast<double>(MyRandom::maxUniqueNumbers));
    EXPECT_TRUE(r.uniqueList().empty()) << "a list above the cap is refused";
    EXPECT_EQ(r.random(), 0);
    // This range is too large for any integer type to count, and it must be refused in the same
    // way.
    r.setMax(1e300);
    EXPECT_TRUE(r.uniqueList().empty());

    r.setUniqueNumbers(false);
    EXPECT_TRUE(r.uniqueList().empty());
}

}  // namespace
}  // namespace torvane
