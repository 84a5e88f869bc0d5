// The desktop's drivers, one of each kind (DesktopDrivers.cpp installs them).
#pragma once

#include "platform/core/Durable.hpp"
#include "platform/crypto/CryptoDriver.hpp"
#include "platform/display/ImageDecoding.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/FontFaces.hpp"
#include "platform/media/LineBreakPieces.hpp"
#include "platform/media/PngFile.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/MessageSocket.hpp"
#include "platform/system/UnhandledError.hpp"

namespace plat::desktop {

// durability(), crypto() and fonts() each return a function-local static, built at the first call
// and kept until the program ends, so a reference to it stays valid after installing.
// installDesktopDrivers() passes each driver declared here to installDriver.
DurabilityDriver& durability();
CryptoDriver& crypto();
FontDriver& fonts();
SoundFileDriver& soundFiles();
PngDriver& png();
LineBreakDriver& lineBreaks();
ImageDecodingDriver& imageDecoding();
HttpDriver& http();
MessageSocketDriver& messageSockets();
StackTraceDriver& stackTraces();

}  // namespace plat::desktop
