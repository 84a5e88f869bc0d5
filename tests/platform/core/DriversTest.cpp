/*
 * Checks the slot each driver interface has: what is installed answers, a later install replaces
 * it, and asking for one that was never installed ends the process with a message.
 */
#include "platform/core/Drivers.hpp"

#include <gtest/gtest.h>

namespace {

struct ChimeDriver {
    static constexpr const char* kDriverName = "ChimeDriver";
    virtual ~ChimeDriver() = default;
    virtual int chime() = 0;
};

struct Bell : ChimeDriver {
    explicit Bell(int n) : n(n) {}
    int chime() override { return n; }
    int n;
};

TEST(Drivers, TheInstalledDriverAnswersUntilAnotherIsInstalled) {
    Bell low(1), high(2);
    plat::installDriver<ChimeDriver>(low);
    EXPECT_EQ(plat::driver<ChimeDriver>().chime(), 1);
    plat::installDriver<ChimeDriver>(high);
    EXPECT_EQ(plat::driver<ChimeDriver>().chime(), 2);
}

struct UnheardDriver {
    static constexpr const char* kDriverName = "UnheardDriver";
};

// A program that forgot its backend's drivers stops at once and says which one it lacks.
TEST(DriversDeathTest, AMissingDriverEndsTheProgramNamingIt) {
    // Holds only while nothing in this test program installs an UnheardDriver.
    EXPECT_FALSE(plat::hasDriver<UnheardDriver>());
    // EXPECT_DEATH makes the call in a child process, so the test run itself goes on.
    EXPECT_DEATH(plat::driver<UnheardDriver>(), "no UnheardDriver installed");
}

}  // namespace
