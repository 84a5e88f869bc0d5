// The system's drivers. An area that needs the machine it runs on (fonts, sound files, PNG,
// image sizes, line breaks, durable writes, the cipher, HTTP, stack traces) declares what it
// needs as a small interface with a `kDriverName`, and reaches it through driver<D>(). A
// backend's drivers library installs one of each before the areas are used
// (installDesktopDrivers() for the headless and window backends, installWebDrivers() in the
// browser), so no area knows which system it runs on and no area's build chooses files by
// toolchain.
//
// A driver is the system itself, not state of a run: one per process, holding nothing a run
// could change (what it opens per run, such as a platform's font faces or HTTP transfers, it
// hands out as objects of their own). Installing is idempotent and done before any thread
// but the first asks for a driver. Asking for one that no program part installed ends the
// program with a message that names it: a missing driver is a build fault, never a state.
#pragma once

#include <atomic>

namespace plat {

[[noreturn]] void missingDriver(const char* name);

template <class D>
struct DriverSlot {
    static inline std::atomic<D*> installed{nullptr};
};

template <class D>
D& driver() {
    D* found = DriverSlot<D>::installed.load(std::memory_order_acquire);
    if (!found) missingDriver(D::kDriverName);
    return *found;
}

template <class D>
void installDriver(D& d) {
    DriverSlot<D>::installed.store(&d, std::memory_order_release);
}

template <class D>
bool hasDriver() {
    return DriverSlot<D>::installed.load(std::memory_order_acquire) != nullptr;
}

}  // namespace plat
