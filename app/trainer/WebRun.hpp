// The browser's start: the page's parameters as the command line's options, the platform on
// the web backend, the start-up sequence and the frame loop on the page's animation frames.
#pragma once

#include <string>

#include "app/core/Options.hpp"

namespace cpr {

// The options the page's address gives: ?locale=, ?platform=, ?environment=, ?trace=, and
// ?script= (the page has fetched the script into `scriptFile`).
Options webOptions(const std::string& scriptFile);

// Starts the trainer in the page; the page's frames drive it from then on. Answers a
// non-zero status when it could not start.
int startWebTrainer(const Options& options);

}  // namespace cpr
