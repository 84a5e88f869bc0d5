/*
 * Registers each driver of DesktopDriverSet.hpp under its interface type, which is named
 * explicitly so that the concrete classes stay private to their own files; a new driver needs an
 * accessor there and a line here.
 */
#include "platform/backends/desktop/DesktopDrivers.hpp"

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/core/Drivers.hpp"

namespace plat {

void installDesktopDrivers() {
    installDriver<DurabilityDriver>(desktop::durability());
    installDriver<CryptoDriver>(desktop::crypto());
    installDriver<FontDriver>(desktop::fonts());
    installDriver<SoundFileDriver>(desktop::soundFiles());
    installDriver<PngDriver>(desktop::png());
    installDriver<LineBreakDriver>(desktop::lineBreaks());
    installDriver<ImageDecodingDriver>(desktop::imageDecoding());
    installDriver<HttpDriver>(desktop::http());
    installDriver<MessageSocketDriver>(desktop::messageSockets());
    installDriver<StackTraceDriver>(desktop::stackTraces());
}

}  // namespace plat
