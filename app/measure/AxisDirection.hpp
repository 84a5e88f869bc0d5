// Which way a source's axes point, judged by one rule for live events and for files: the
// meter's convention has z near -1 g with the phone lying screen-up, so when the median z is
// positive (more than half the readings have z > 0; a tie counts as positive) the axes point
// the other way and all three are negated. A phone compressing a chest stays on the side of
// its gravity (a 6 cm push at 120 a minute peaks near 0.5 g), so the sign of the median is
// settled long before a run has begun.
#pragma once

#include <algorithm>
#include <cstdint>

namespace cpr {

class AxisDirection {
  public:
    void add(double z) {
        ++count_;
        atMostZero_ += z <= 0;
    }
    bool turnedRound() const { return !(atMostZero_ > count_ / 2); }
    // Whether at least `readings` have come and no more than a quarter lie on the other side.
    bool clear(std::uint64_t readings) const {
        const std::uint64_t minority = std::min(atMostZero_, count_ - atMostZero_);
        return count_ >= readings && minority * 4 <= count_;
    }
    std::uint64_t readings() const { return count_; }

  private:
    std::uint64_t count_ = 0;
    std::uint64_t atMostZero_ = 0;
};

}  // namespace cpr
