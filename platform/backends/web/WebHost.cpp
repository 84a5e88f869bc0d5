/*
 * Carries calls from C++ to the page's host object and brings its answers back. Each call passes
 * through two layers: a typed C++ function that takes rectangles, colours and strings apart, and a
 * JavaScript stub that hands plain numbers and decoded text to cprHost. Flags cross as 0 or 1, and
 * text crosses as UTF-8 in the wasm's memory. Strings coming back are allocated by the stub and
 * must pass through taken(), which copies and frees them. Nothing is cached here, so a getter asks
 * the page again on every call.
 */
#include "platform/backends/web/WebHost.hpp"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace plat::web::host {

namespace {

// A string made by the host, in memory of ours.
// clang-format off
EM_JS(char*, jsParam, (const char* name), {
    const s = String(cprHost.param(UTF8ToString(name)) || "");
    const n = lengthBytesUTF8(s) + 1, p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// The length in UTF-8 bytes leaves out the terminator, hence the + 1; without it stringToUTF8
// would cut the last character. The caller owns the block.
EM_JS(char*, jsLanguages, (), {
    const s = String(cprHost.languages() || "");
    const n = lengthBytesUTF8(s) + 1, p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// The method is optional on the host: its presence is tested before the call, and a missing method
// or an empty answer both give "".
EM_JS(char*, jsDeviceId, (), {
    const s = String((cprHost.deviceId && cprHost.deviceId()) || "");
    const n = lengthBytesUTF8(s) + 1, p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// Optional on the host in the same way as deviceId.
EM_JS(char*, jsPlatformVersion, (), {
    const s = String((cprHost.platformVersion && cprHost.platformVersion()) || "");
    const n = lengthBytesUTF8(s) + 1, p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(char*, jsPageOrigin, (), {
    const s = String(cprHost.pageOrigin() || "");
    const n = lengthBytesUTF8(s) + 1, p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(int, jsIsIOS, (), { return cprHost.isIOS() ? 1 : 0; });
EM_JS(int, jsIsSecure, (), { return cprHost.isSecure() ? 1 : 0; });
EM_JS(void, jsConsoleLine, (const char* text), { cprHost.consoleLine(UTF8ToString(text)); });
EM_JS(void, jsAppLanguage, (const char* fullName), { cprHost.appLanguage(UTF8ToString(fullName)); });
EM_JS(void, jsOpenAddress, (const char* url), { cprHost.openAddress(UTF8ToString(url)); });

// HEAPF64 is indexed in doubles, so the byte address is divided by 8: an array at address 4096
// starts at index 512. `out` must have room for three values and be aligned to 8 bytes.
EM_JS(void, jsCanvasSize, (double* out), {
    const s = cprHost.canvasSize();
    HEAPF64[out >> 3] = s[0];
    HEAPF64[(out >> 3) + 1] = s[1];
    HEAPF64[(out >> 3) + 2] = s[2];
});
// The double negation turns the 0 or 1 back into a JavaScript boolean.
EM_JS(void, jsBeginFrame, (int kept), { cprHost.beginFrame(!!kept); });
EM_JS(void, jsBeginPart, (double x0, double y0, double x1, double y1), {
    cprHost.beginPart(x0, y0, x1, y1);
});
EM_JS(void, jsEndPart, (), { cprHost.endPart(); });
EM_JS(void, jsEndFrame, (), { cprHost.endFrame(); });
EM_JS(void, jsFrameServed, (), { cprHost.frameServed(); });
EM_JS(void, jsSave, (), { cprHost.save(); });
EM_JS(void, jsRestore, (), { cprHost.restore(); });
EM_JS(void, jsSetTransform, (double a, double b, double c, double d, double e, double f), {
    cprHost.setTransform(a, b, c, d, e, f);
});
EM_JS(void, jsSetAlpha, (double a), { cprHost.setAlpha(a); });
EM_JS(void, jsClipRect, (double x, double y, double w, double h), { cprHost.clipRect(x, y, w, h); });
EM_JS(void, jsFillRect, (double x, double y, double w, double h, double r, double g, double b,
                         double a), {
    cprHost.fillRect(x, y, w, h, r, g, b, a);
});
EM_JS(void, jsStrokeRect, (double x, double y, double w, double h, double lw, double r, double g,
                           double b, double a), {
    cprHost.strokeRect(x, y, w, h, lw, r, g, b, a);
});
EM_JS(void, jsFillRoundRect, (double x, double y, double w, double h, double radius, double r,
                              double g, double b, double a), {
    cprHost.fillRoundRect(x, y, w, h, radius, r, g, b, a);
});
EM_JS(void, jsStrokeRoundRect, (double x, double y, double w, double h, double radius, double lw,
                                double r, double g, double b, double a), {
    cprHost.strokeRoundRect(x, y, w, h, radius, lw, r, g, b, a);
});
EM_JS(void, jsFillCircle, (double x, double y, double radius, double r, double g, double b,
                           double a), {
    cprHost.fillCircle(x, y, radius, r, g, b, a);
});
EM_JS(void, jsStrokeCircle, (double x, double y, double radius, double lw, double r, double g,
                             double b, double a), {
    cprHost.strokeCircle(x, y, radius, lw, r, g, b, a);
});
// The host gets the bare address of the coordinates and the number of points, not of doubles. The
// memory is the caller's and is only sure to hold the points during the call.
EM_JS(void, jsPolyline, (const double* points, int count, double lw, double r, double g, double b,
                         double a), {
    cprHost.polyline(points, count, lw, r, g, b, a);
});
EM_JS(void, jsDrawImage, (int id, double sx, double sy, double sw, double sh, double dx,
                          double dy, double dw, double dh, double r, double g, double b), {
    cprHost.drawImage(id, sx, sy, sw, sh, dx, dy, dw, dh, r, g, b);
});
// The family comes with its length because it may be a slice of a longer string with no terminator
// of its own. UTF8ToString stops after that many bytes; the text, passed without a length, must be
// terminated.
EM_JS(void, jsFillText, (const char* text, const char* family, int familyLength, int bold,
                         double size, double x, double y, double r, double g, double b, double a), {
    cprHost.fillText(UTF8ToString(text), UTF8ToString(family, familyLength), !!bold, size, x, y,
                     r, g, b, a);
});
EM_JS(double, jsMeasureText, (const char* text, const char* family, int bold, double size), {
    return cprHost.measureText(UTF8ToString(text), UTF8ToString(family), !!bold, size);
});

EM_JS(void, jsLoadImage, (int id, const char* url), { cprHost.loadImage(id, UTF8ToString(url)); });
// The bytes stay in the wasm's memory and are passed by address and length, since image data may
// hold zero bytes. Only the MIME type is decoded as text.
EM_JS(void, jsLoadImageBytes, (int id, const char* bytes, int length, const char* mime), {
    cprHost.loadImageBytes(id, bytes, length, UTF8ToString(mime));
});
EM_JS(void, jsImageFromPixels, (int id, const unsigned char* rgba, int width, int height), {
    cprHost.imageFromPixels(id, rgba, width, height);
});
EM_JS(void, jsReleaseImage, (int id), { cprHost.releaseImage(id); });

EM_JS(void, jsSoundLoad, (int id, const char* url), { cprHost.soundLoad(id, UTF8ToString(url)); });
// The play number travels as a double, which holds whole numbers exactly up to 2^53.
EM_JS(void, jsSoundPlay, (int channel, int id, int loops, double fadeIn, double volume,
                          double play), {
    cprHost.soundPlay(channel, id, loops, fadeIn, volume, play);
});
EM_JS(void, jsSoundPause, (int channel), { cprHost.soundPause(channel); });
EM_JS(void, jsSoundResume, (int channel), { cprHost.soundResume(channel); });
EM_JS(void, jsSoundStop, (int channel), { cprHost.soundStop(channel); });
EM_JS(void, jsSoundVolume, (int channel, double volume), { cprHost.soundVolume(channel, volume); });
EM_JS(void, jsSuspendAudio, (), { cprHost.suspendAudio(); });
EM_JS(void, jsResumeAudio, (), { cprHost.resumeAudio(); });

EM_JS(void, jsWebViewOpen, (const char* url, double x, double y, double w, double h), {
    cprHost.webViewOpen(UTF8ToString(url), x, y, w, h);
});
EM_JS(void, jsWebViewMove, (double x, double y, double w, double h), {
    cprHost.webViewMove(x, y, w, h);
});
EM_JS(void, jsWebViewClose, (), { cprHost.webViewClose(); });

EM_JS(void, jsWakeLock, (int on), { cprHost.wakeLock(!!on); });
EM_JS(void, jsMotionStart, (), { cprHost.motionStart(); });
EM_JS(void, jsMotionStop, (), { cprHost.motionStop(); });
EM_JS(void, jsRequestMotionPermission, (), { cprHost.requestMotionPermission(); });
// clang-format on

std::string taken(char* made) {
    // Takes over a block made by a stub: a null gives "", and the copy is made before the block is
    // freed. Passing the same pointer twice would free it twice.
    std::string s = made ? made : "";
    std::free(made);
    return s;
}

}  // namespace

std::string param(const std::string& name) {
    return taken(jsParam(name.c_str()));
}
std::string languages() {
    return taken(jsLanguages());
}
bool isIOS() {
    return jsIsIOS() != 0;
}
bool isSecure() {
    return jsIsSecure() != 0;
}
std::string deviceId() {
    return taken(jsDeviceId());
}
std::string pageOrigin() {
    return taken(jsPageOrigin());
}
std::string platformVersion() {
    return taken(jsPlatformVersion());
}
void consoleLine(const std::string& text) {
    jsConsoleLine(text.c_str());
}
void appLanguage(const std::string& fullName) {
    jsAppLanguage(fullName.c_str());
}
void openAddress(const std::string& url) {
    jsOpenAddress(url.c_str());
}

CanvasSize canvasSize() {
    // The values a canvas has if the host writes nothing: no area, ratio 1.
    double out[3] = {0, 0, 1};
    jsCanvasSize(out);
    // A ratio of zero, below zero or NaN fails the comparison and becomes 1, so callers may
    // multiply by it without losing the size.
    return {out[0], out[1], out[2] > 0 ? out[2] : 1.0};
}
void beginFrame(bool kept) {
    jsBeginFrame(kept ? 1 : 0);
}
void beginPart(const Rect& r) {
    // Unlike the other rectangle calls, this one passes the two corners, not a corner and a size:
    // a rectangle from (10, 20) to (30, 50) goes out as 10, 20, 30, 50 here, but as 10, 20, 20, 30
    // from clipRect.
    jsBeginPart(r.xMin, r.yMin, r.xMax, r.yMax);
}
void endPart() {
    jsEndPart();
}
void endFrame() {
    jsEndFrame();
}
void frameServed() {
    jsFrameServed();
}
void save() {
    jsSave();
}
void restore() {
    jsRestore();
}
void setTransform(const Affine& m) {
    // The order is that of the canvas's own setTransform: the four matrix terms, then the
    // translation.
    jsSetTransform(m.a, m.b, m.c, m.d, m.tx, m.ty);
}
void setAlpha(double alpha) {
    jsSetAlpha(alpha);
}
void clipRect(const Rect& r) {
    jsClipRect(r.xMin, r.yMin, r.width(), r.height());
}
void fillRect(const Rect& r, Color c) {
    jsFillRect(r.xMin, r.yMin, r.width(), r.height(), c.r, c.g, c.b, c.a);
}
void strokeRect(const Rect& r, double lineWidth, Color c) {
    jsStrokeRect(r.xMin, r.yMin, r.width(), r.height(), lineWidth, c.r, c.g, c.b, c.a);
}
void fillRoundRect(const Rect& r, double radius, Color c) {
    jsFillRoundRect(r.xMin, r.yMin, r.width(), r.height(), radius, c.r, c.g, c.b, c.a);
}
void strokeRoundRect(const Rect& r, double radius, double lineWidth, Color c) {
    jsStrokeRoundRect(r.xMin, r.yMin, r.width(), r.height(), radius, lineWidth, c.r, c.g, c.b, c.a);
}
void fillCircle(Point centre, double radius, Color c) {
    jsFillCircle(centre.x, centre.y, radius, c.r, c.g, c.b, c.a);
}
void strokeCircle(Point centre, double radius, double lineWidth, Color c) {
    jsStrokeCircle(centre.x, centre.y, radius, lineWidth, c.r, c.g, c.b, c.a);
}
void polyline(const std::vector<Point>& points, double lineWidth, Color c) {
    // The vector is handed over as one run of doubles, x then y for each point, so Point may hold
    // nothing else and have no padding. A field added to it stops the build here instead of
    // garbling the lines.
    static_assert(sizeof(Point) == 2 * sizeof(double));
    // A line needs two points; an empty or single-point list draws nothing and never reaches the
    // host.
    if (points.size() < 2) return;
    jsPolyline(reinterpret_cast<const double*>(points.data()), static_cast<int>(points.size()),
               lineWidth, c.r, c.g, c.b, c.a);
}
void drawImage(int id, const Rect& s, const Rect& t, Color tint) {
    // Both rectangles go out as corner and size. The tint's alpha is not passed on.
    jsDrawImage(id, s.xMin, s.yMin, s.width(), s.height(), t.xMin, t.yMin, t.width(), t.height(),
                tint.r, tint.g, tint.b);
}
void fillText(const std::string& text, std::string_view family, bool bold, double size,
              Point topLeft, Color c) {
    // family.data() need not end in a zero byte, so its size goes along with it.
    jsFillText(text.c_str(), family.data(), static_cast<int>(family.size()), bold ? 1 : 0, size,
               topLeft.x, topLeft.y, c.r, c.g, c.b, c.a);
}
double measureText(const std::string& text, const std::string& family, bool bold, double size) {
    // Here the family is passed without a length, which is why this function takes a std::string
    // and not a view as fillText does.
    return jsMeasureText(text.c_str(), family.c_str(), bold ? 1 : 0, size);
}

void loadImage(int id, const std::string& url) {
    // Nothing is returned: the outcome arrives through cpr_image_loaded under the same id.
    jsLoadImage(id, url.c_str());
}
void loadImageBytes(int id, const std::string& bytes, const std::string& mime) {
    // The size is taken from the string itself, so zero bytes inside the data do not end it early.
    jsLoadImageBytes(id, bytes.data(), static_cast<int>(bytes.size()), mime.c_str());
}
void imageFromPixels(int id, const std::vector<unsigned char>& rgba, int width, int height) {
    // No length goes along, so the width and height must match the buffer; nothing here checks
    // them against its size.
    jsImageFromPixels(id, rgba.data(), width, height);
}
void releaseImage(int id) {
    jsReleaseImage(id);
}

void soundLoad(int id, const std::string& url) {
    jsSoundLoad(id, url.c_str());
}
void soundPlay(int channel, int id, int loops, double fadeIn, double volume, double play) {
    jsSoundPlay(channel, id, loops, fadeIn, volume, play);
}
void soundPause(int channel) {
    jsSoundPause(channel);
}
void soundResume(int channel) {
    jsSoundResume(channel);
}
void soundStop(int channel) {
    jsSoundStop(channel);
}
void soundVolume(int channel, double volume) {
    jsSoundVolume(channel, volume);
}
void suspendAudio() {
    jsSuspendAudio();
}
void resumeAudio() {
    jsResumeAudio();
}

void webViewOpen(const std::string& url, const Rect& b) {
    // The box is in CSS pixels, not in device pixels as the canvas's parts are.
    jsWebViewOpen(url.c_str(), b.xMin, b.yMin, b.width(), b.height());
}
void webViewMove(const Rect& b) {
    jsWebViewMove(b.xMin, b.yMin, b.width(), b.height());
}
void webViewClose() {
    jsWebViewClose();
}

void wakeLock(bool on) {
    jsWakeLock(on ? 1 : 0);
}
void motionStart() {
    jsMotionStart();
}
void motionStop() {
    jsMotionStop();
}
void requestMotionPermission() {
    jsRequestMotionPermission();
}

// Works byte by byte, so a character outside ASCII becomes one escape for each of its UTF-8 bytes:
// "é.png" gives "%C3%A9.png". A "%" is escaped too, so encoding a name twice changes it: "a b"
// becomes "a%20b", then "a%2520b".
std::string encodePath(const std::string& name) {
    std::string out;
    // Unsigned, so that bytes from 128 up are not negative: as a signed char, C3 would be widened
    // and print as FFFFFFC3.
    for (unsigned char c : name) {
        // '@' stays as it is, as a path may hold it and the browser writes it ("pad@2x.png"):
        // the offline copy keys its files by the address the browser makes of their names.
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~' || c == '/' || c == '@';
        // The slash is kept so that folders stay folders, while "?" and "#" are escaped and cannot
        // start a query or a fragment.
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace plat::web::host
