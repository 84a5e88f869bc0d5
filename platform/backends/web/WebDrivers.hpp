// The system's drivers in the browser, every one through the page's host object (HOST.md):
// the page's fonts, canvas and segmenter, the asset index's sizes and durations, IndexedDB,
// the page's audited JS cipher, fetch, and the wasm's own stack.
#pragma once

namespace plat {

// Installs every web driver (Drivers.hpp); idempotent.
void installWebDrivers();

}  // namespace plat
