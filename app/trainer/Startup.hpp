// Bringing the trainer up: the platform for the command line, the start-up sequence of the
// entry module, and the run.
#pragma once

#include <memory>

#include "app/core/App.hpp"
#include "app/core/Options.hpp"
#include "platform/core/Platform.hpp"

namespace cpr {

// The device, directories and backend that the options describe.
plat::PlatformOptions platformOptions(const Options& options);
std::unique_ptr<plat::Backend> makeBackend(const Options& options);

// The start-up sequence: settings, log, store, constants, languages, helpers, scene frame,
// background, music, then the splash scene. Runs once per App.
void startUp(App& app);

// The whole program after option parsing; returns the exit status.
int runTrainer(const Options& options);

}  // namespace cpr
