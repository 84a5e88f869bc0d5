// Every test program runs on the desktop's drivers from its first line, also where a test uses
// an area (the cipher, the files) without building a platform.
#include "platform/backends/desktop/DesktopDrivers.hpp"

namespace {

const bool installed = (plat::installDesktopDrivers(), true);

}  // namespace
