/*
 * Registers the browser's drivers with the core, one for each driver interface named below, so
 * that code asking for an interface gets the implementation that works through the page, without
 * naming the web backend itself.
 */
#include "platform/backends/web/WebDrivers.hpp"

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/core/Drivers.hpp"

namespace plat {

void installWebDrivers() {
    installDriver<DurabilityDriver>(web::durability());
    installDriver<CryptoDriver>(web::crypto());
    installDriver<FontDriver>(web::fonts());
    installDriver<SoundFileDriver>(web::soundFiles());
    installDriver<PngDriver>(web::png());
    installDriver<LineBreakDriver>(web::lineBreaks());
    installDriver<ImageDecodingDriver>(web::imageDecoding());
    installDriver<HttpDriver>(web::http());
    installDriver<MessageSocketDriver>(web::messageSockets());
    installDriver<StackTraceDriver>(web::stackTraces());
}

}  // namespace plat
