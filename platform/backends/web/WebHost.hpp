// The page's host object (HOST.md) as the web backend calls it: one C++ function per host
// method, synchronous, returning at once. Colours are straight-alpha fractions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Affine.hpp"
#include "platform/core/Display.hpp"

namespace plat::web::host {

struct CanvasSize {
    double cssWidth = 0, cssHeight = 0, ratio = 1;
};

// Page and device.
std::string param(const std::string& name);
std::string languages();
bool isIOS();
bool isSecure();
// The identifier this browser keeps for the trainer, and the version of the system the browser
// runs on as it describes itself: "" when the host has none.
std::string deviceId();
std::string platformVersion();
// The page's own origin ("https://192.168.1.20:8443"): where the page's relays are.
std::string pageOrigin();
void consoleLine(const std::string& text);
// The language the app chose (its full name), for the page's own words and fonts.
void appLanguage(const std::string& fullName);
void openAddress(const std::string& url);

// The canvas.
CanvasSize canvasSize();
// Starts a frame: the whole canvas cleared, or `kept` as the last frame left it, to be drawn
// again in parts.
void beginFrame(bool kept = false);
// A part of a kept frame (device pixels): cleared, and what is drawn until endPart clipped to it.
void beginPart(const Rect& r);
void endPart();
void endFrame();
// Every frame the loop serves, drawn or not (the page counts them).
void frameServed();
void save();
void restore();
void setTransform(const Affine& m);
void setAlpha(double alpha);
void clipRect(const Rect& r);
void fillRect(const Rect& r, Color c);
void strokeRect(const Rect& r, double lineWidth, Color c);
void fillRoundRect(const Rect& r, double radius, Color c);
void strokeRoundRect(const Rect& r, double radius, double lineWidth, Color c);
void fillCircle(Point centre, double radius, Color c);
void strokeCircle(Point centre, double radius, double lineWidth, Color c);
void polyline(const std::vector<Point>& points, double lineWidth, Color c);
void drawImage(int id, const Rect& source, const Rect& target, Color tint);
void fillText(const std::string& text, std::string_view family, bool bold, double size,
              Point topLeft, Color c);
double measureText(const std::string& text, const std::string& family, bool bold, double size);

// Images.
void loadImage(int id, const std::string& url);
void loadImageBytes(int id, const std::string& bytes, const std::string& mime);
void imageFromPixels(int id, const std::vector<unsigned char>& rgba, int width, int height);
void releaseImage(int id);

// Sound.
void soundLoad(int id, const std::string& url);
void soundPlay(int channel, int id, int loops, double fadeIn, double volume, double play);
void soundPause(int channel);
void soundResume(int channel);
void soundStop(int channel);
void soundVolume(int channel, double volume);
void suspendAudio();
void resumeAudio();

// Web view.
void webViewOpen(const std::string& url, const Rect& cssBox);
void webViewMove(const Rect& cssBox);
void webViewClose();

// Screen and sensor.
void wakeLock(bool on);
void motionStart();
void motionStop();
void requestMotionPermission();

// A relative address for an app file name: each byte outside the unreserved set and "/"
// percent-encoded ("Images/a b.png" -> "Images/a%20b.png").
std::string encodePath(const std::string& name);

}  // namespace plat::web::host
