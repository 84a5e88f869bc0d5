// The time of day and a uniform random source, as the device reports them. Tests fix both:
// the clock to a given second, the source to a seed.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace plat {

class Platform;

class WallClock {
  public:
    explicit WallClock(Platform&) {}
    // Whole seconds since the epoch.
    std::int64_t seconds() const;
    void fix(std::optional<std::int64_t> seconds) { fixed_ = seconds; }

  private:
    std::optional<std::int64_t> fixed_;
};

class RandomSource {
  public:
    explicit RandomSource(Platform&);
    // A whole number from lo to hi inclusive, each equally likely.
    int uniform(int lo, int hi);
    void seed(std::uint32_t value) { engine_.seed(value); }

  private:
    std::mt19937 engine_;
};

}  // namespace plat
