#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/js/ClassTable.hpp"
#include "platform/js/ScriptObject.hpp"

namespace torvane {

// `engine.random`: seeded random values for projects, between `min` and `max`, as whole
// numbers or as a shuffled list of every whole number in the range that is dealt out in turn.
// The same seed gives the same sequence on every device, so the generator is our own.
class MyRandom final : public js::ScriptObject {
public:
    // The largest unique list a project may ask for; a larger range is refused.
    static constexpr std::size_t maxUniqueNumbers = 1'000'000;

    explicit MyRandom(std::uint32_t seed = 0);

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    // The next value; NaN until `min` and `max` have values.
    double random();

    std::optional<double> min() const { return min_; }
    std::optional<double> max() const { return max_; }
    void setMin(double value);
    void setMax(double value);
    bool integerNumbers() const { return integerNumbers_; }
    void setIntegerNumbers(bool value) { integerNumbers_ = value; }
    bool uniqueNumbers() const { return uniqueNumbers_; }
    void setUniqueNumbers(bool value);
    std::uint32_t seed() const { return seed_; }
    // Takes effect only while `uniqueNumbers` is set; the list already dealt stays as it is.
    void setSeed(std::uint32_t value);

    // min 0, max 1, no integers, no unique list; the generator goes on where it was.
    void Clean();

    const std::vector<double>& uniqueList() const { return unique_; }

private:
    void reseed(std::uint32_t seed);
    std::uint32_t next32();
    double nextUnit();  // [0, 1)
    void rebuildUniqueList();

    std::uint32_t seed_ = 0;
    std::uint64_t state_ = 0;  // PCG32 state; the stream is fixed
    std::optional<double> min_;
    std::optional<double> max_;
    bool integerNumbers_ = false;
    bool uniqueNumbers_ = false;
    std::vector<double> unique_;
    std::size_t readIndex_ = 0;
};

}  // namespace torvane
