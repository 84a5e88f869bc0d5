// The system's drivers on the desktop (Linux): fontconfig and SDL2_ttf for fonts, libmpg123 and
// libsndfile for sound durations, libpng, SDL2_image, ICU for line breaks, OpenSSL, libcurl,
// glibc's backtrace, and files that are durable once written. The headless and the window
// backend both run on them; so do the tools and tests that use an area without a backend.
#pragma once

namespace plat {

// Installs every desktop driver (Drivers.hpp); idempotent.
void installDesktopDrivers();

}  // namespace plat
