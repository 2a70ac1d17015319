/*
 * Draws numbers for scripts from a seeded 64-bit state, so the same seed and the same calls give
 * the same results. A draw is either computed fresh from min and max or, in unique mode, dealt
 * from a shuffled list that starts over at its end. In that mode, setting a bound rebuilds the
 * list, which itself uses up generator steps.
 */
#include "engine/MyRandom.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace torvane {
namespace {

constexpr std::uint64_t pcgMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t pcgIncrement = 1442695040888963407ULL;

js::Value optionalNumber(const std::optional<double>& n) { return n ? js::Value(*n) : js::Value(); }

}  // namespace

MyRandom::MyRandom(std::uint32_t seed) { reseed(seed); }

const js::ClassTable& MyRandom::table()
{
    using R = MyRandom;
    static const js::ClassTable t = js::ClassBuilder<R>("MyRandom")
                                        .readOnly("random", &R::random)
                                        .property(
                                            "min", [](R& r) { return optionalNumber(r.min()); }, &R::setMin)
                                        .property(
                                            "max", [](R& r) { return optionalNumber(r.max()); }, &R::setMax)
                                        .property("integerNumbers", &R::integerNumbers, &R::setIntegerNumbers)
                                        .property("uniqueNumbers", &R::uniqueNumbers, &R::setUniqueNumbers)
                                        .property("seed", &R::seed, &R::setSeed)
                                        .method("Clean", &R::Clean)
                                        .build();
    return t;
}

void MyRandom::reseed(std::uint32_t seed)
{
    seed_ = seed;
    // The order matters: next32() forms its result from the old state, so the second step spreads
    // the seed through the state before a first number is drawn.
    state_ = 0;
    next32();
    state_ += seed;
    next32();
}

std::uint32_t MyRandom::next32()
{
    const std::uint64_t old = state_;
    // Unsigned arithmetic wraps at 2^64, which the generator relies on.
    state_ = old * pcgMultiplier + pcgIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // Rotates right by rot; the mask turns a left shift of 32, undefined for 32 bits, into 0 when
    // rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double MyRandom::nextUnit()
{
    const std::uint64_t high = next32() >> 5;  // 27 bits
    const std::uint64_t low = next32() >> 6;   // 26 bits
    // 27 and 26 bits make 53, which a double holds exactly, so the result stays below 1.
    return static_cast<double>((high << 26) | low) * 0x1.0p-53;
}

double MyRandom::random()
{
    if (uniqueNumbers_) {
        // The list is also empty when its range was refused or max lies below min.
        if (unique_.empty()) return min_.value_or(std::numeric_limits<double>::quiet_NaN());
        const double value = unique_[readIndex_];
        readIndex_ = (readIndex_ + 1) % unique_.size();
        return value;
    }
    if (!min_ || !max_) return std::numeric_limits<double>::quiet_NaN();
    const double r = nextUnit();
    if (integerNumbers_) {
        // Every whole number of [min, max] equally often: rounding r x (max - min) + min would
        // give the two ends half the share of the others.
        const double lo = std::ceil(std::fmin(*min_, *max_));
        const double hi = std::floor(std::fmax(*min_, *max_));
        // Bounds 1.2 and 3.9 give lo 2 and hi 3; r = 0.7 then gives 2 + floor(1.4) = 3. Swapped
        // bounds give the same range.
        if (hi >= lo && std::isfinite(hi - lo)) return lo + std::floor(r * (hi - lo + 1));
        return std::floor(r * (*max_ - *min_) + *min_ + 0.5);  // no whole number inside: the nearest
    }
    return r * (*max_ - *min_) + *min_;
}

void MyRandom::setMin(double value)
{
    min_ = value;
    rebuildUniqueList();
}

void MyRandom::setMax(double value)
{
    max_ = value;
    rebuildUniqueList();
}

void MyRandom::setUniqueNumbers(bool value)
{
    uniqueNumbers_ = value;
    rebuildUniqueList();
}

void MyRandom::setSeed(std::uint32_t value)
{
    if (uniqueNumbers_) reseed(value);
}

void MyRandom::Clean()
{
    // The bounds are set while unique mode may still be on, so the list can be rebuilt before the
    // last call empties it. The generator is not reseeded.
    setMin(0);
    setMax(1);
    setIntegerNumbers(false);
    setUniqueNumbers(false);
}

void MyRandom::rebuildUniqueList()
{
    unique_.clear();
    readIndex_ = 0;
    if (!uniqueNumbers_ || !min_ || !max_) return;
    // Both ends count: 1 to 6 gives 6 numbers, and 1.5 to 3.2 gives 2, namely 1.5 and 2.5.
    const double span = std::trunc(*max_ - *min_ + 1);
    if (!(span > 0)) return;  // also NaN
    // Tested before the cast, since converting an infinite or too large double to an integer is
    // undefined.
    if (span > static_cast<double>(maxUniqueNumbers)) {
        spdlog::debug("random: a unique list of {} numbers is refused, at most {} are dealt", span, maxUniqueNumbers);
        return;
    }
    const auto n = static_cast<std::size_t>(span);
    unique_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) unique_.push_back(*min_ + static_cast<double>(i));
    // Fisher-Yates: every order equally likely, driven by the seeded generator.
    for (std::size_t i = n - 1; i > 0; --i) {
        // j lies in 0 to i: with i = 5, a draw of 0.7 gives 4.
        const auto j = static_cast<std::size_t>(nextUnit() * static_cast<double>(i + 1));
        std::swap(unique_[i], unique_[std::min(j, i)]);
    }
}

}  // namespace torvane
