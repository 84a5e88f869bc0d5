// The motion signal chain: accelerometer readings in, one high-passed displacement value per
// accepted reading out.
//
// Per reading: the signed magnitude r (negative when z < 0), a gravity low-pass, the dynamic
// acceleration r - gravity in thousandths of g, trapezoidal integration to velocity, a
// high-pass, integration to displacement, a second high-pass. Downward movement of a phone
// lying screen-up gives positive displacement. A reading whose interval exceeds
// kMaxIntervalPeriods sampling periods is dropped; so is one that no sensor can give (an axis
// or interval that is not finite, or a magnitude beyond kMaxPlausibleG), which would otherwise
// turn every later value into NaN. The state is a fixed ring of kRingSize slots; nothing is
// allocated per reading, and nothing here knows where readings come from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace cpr {

constexpr double kDefaultRate = 100.0;       // readings per second
constexpr double kMinRate = 10.0;            // readings per second
constexpr double kMaxRate = 100.0;           // readings per second
constexpr double kDefaultBeta = 0.01;        // gravity weight
constexpr double kDefaultAlphaVel = 0.9;     // velocity high-pass coefficient
constexpr double kDefaultAlphaDisp = 0.9;    // displacement high-pass coefficient
constexpr double kAccelScale = 1000.0;       // g -> thousandths of g
constexpr int kRingSize = 1000;              // slots
constexpr double kMaxIntervalPeriods = 4.0;  // sampling periods
constexpr double kMaxPlausibleG = 100.0;     // g: beyond any phone's accelerometer

// Whether a reading could come from a sensor: finite axes and interval, magnitude at most
// kMaxPlausibleG.
bool plausibleReading(double x, double y, double z, double dt);

class SignalChain {
  public:
    // Begins a run: the next accepted reading is its first.
    void start();

    // The rate sets the interval guard; refused (nothing returned) outside kMinRate..kMaxRate.
    std::optional<double> setRate(double rate);
    double rate() const { return rate_; }
    void setBeta(double beta) { beta_ = beta; }
    void setAlphaVel(double alpha) { alphaVel_ = alpha; }
    void setAlphaDisp(double alpha) { alphaDisp_ = alpha; }
    double beta() const { return beta_; }
    double alphaVel() const { return alphaVel_; }
    double alphaDisp() const { return alphaDisp_; }

    // The step for one reading (axes in g, dt in s): the high-passed displacement, or nothing
    // when the reading is dropped.
    std::optional<double> step(double x, double y, double z, double dt);

    // The state the same run would have reached with every reading so far negated (the axes
    // turned round): each step's arithmetic is odd in the readings, so from here the chain
    // continues exactly as that run would, as long as no reading had z exactly 0 (which counts
    // as positive either way).
    void turnRound();

    int writeSlot() const { return writeSlot_; }  // 0..kRingSize - 1
    // The slot of the last accepted reading; none before the first reading of a run.
    std::optional<int> previousSlot() const {
        return previousSlot_ < 0 ? std::nullopt : std::optional<int>(previousSlot_);
    }
    double highDisplacementAt(int slot) const { return highDisp_[static_cast<std::size_t>(slot)]; }
    // Readings dropped since start() because no sensor could have given them.
    std::uint64_t implausibleReadings() const { return implausible_; }

  private:
    double rate_ = kDefaultRate;
    double beta_ = kDefaultBeta;
    double alphaVel_ = kDefaultAlphaVel;
    double alphaDisp_ = kDefaultAlphaDisp;
    double maxInterval_ = kMaxIntervalPeriods / kDefaultRate;  // s

    int writeSlot_ = 0;
    int previousSlot_ = -1;
    std::uint64_t implausible_ = 0;
    using Series = std::array<double, kRingSize>;
    Series rawX_{}, rawY_{}, rawZ_{}, gravity_{}, dynamic_{}, velocity_{}, highVel_{}, disp_{},
        highDisp_{};
};

}  // namespace cpr
