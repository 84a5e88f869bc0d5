// globalFunction: the shared display and utility operations every screen uses.
//
// newText is the one way text reaches the screen: a group holding a blurred glow of the text
// in the glow colour behind the sharp text in white at opacity 0.9, built from an options
// record whose unset fields keep their defaults. On
// Android the glow is rendered once into a PNG in the temporary directory ("glowText1/" or
// "glowText2/", a running number per run) and shown as an image; elsewhere the glow is a
// snapshot whose blur is rendered once, when first drawn. swapGlowTextDirAndClearOldText
// switches the folder new glow images go to and empties it.
//
// startBgMusic starts the background music, looping and fading in, unless it plays already;
// the splash starts it as it ends, so that the splash's pictures come first on a slow network.
// playBgMusic resumes the background music channel if it is paused; stopBgMusic pauses it if it
// plays (never stops it). print_r dumps a value to the console while the request handlers'
// debug switch (networkDebugStatus) is on. deepCopyTable copies tables all the way down.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "platform/core/Display.hpp"
#include "platform/core/Value.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

// A glowing text: the glow (a snapshot, or on Android an image) and the sharp text in front.
// Only the sharp text says what it shows, so a script finds each text once.
class GlowText : public plat::Group {
  public:
    GlowText(plat::DisplayPtr glow, plat::TextPtr sharp);
    // Colours the sharp text (any colour list form) and sets its opacity back to 0.9.
    void setFillColor(const std::vector<double>& color);
    void setFillColor(plat::Color color);
    const plat::DisplayPtr& glow() const { return glow_; }
    const plat::TextPtr& sharp() const { return sharp_; }

  private:
    plat::DisplayPtr glow_;
    plat::TextPtr sharp_;
};

using GlowTextPtr = std::shared_ptr<GlowText>;

// What a glowing text shows: a text, or a number in its decimal form.
class TextContent {
  public:
    TextContent() = default;
    TextContent(std::string text) : text_(std::move(text)) {}
    TextContent(const char* text) : text_(text) {}
    TextContent(double number);
    TextContent(int number) : TextContent(static_cast<double>(number)) {}
    const std::string& str() const { return text_; }

  private:
    std::string text_;
};

// The options record of newText; unset fields keep their defaults.
struct NewTextOptions {
    TextContent text;
    double x = 0.0, y = 0.0;
    double fontSize = 14.0;
    plat::Font font;
    std::vector<double> glowColor{0.0, 0.5, 1.0};
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<plat::TextAlign> align{};
    plat::Group* parent = nullptr;
    // How far a boxed text may shrink to fit its box (plat::TextOptions); 0: the legible floor.
    double minFontSize = 0.0;
};

class GlobalFunction {
  public:
    static constexpr const char* kModuleName = "Global/GlobalFunction";
    explicit GlobalFunction(App& app);

    static constexpr int kBlurSize = 16;         // pixels, both directions
    static constexpr double kBlurSigma = 500.0;  // pixels
    static constexpr double kSharpAlpha = 0.9;
    static constexpr const char* kGlowFolder = "glowText";  // + 1 or 2, in the temporary dir

    GlowTextPtr newText(const NewTextOptions& options);

    void swapGlowTextDirAndClearOldText();
    static constexpr const char* kBgMusic = "Sounds/QEL_BG.mp3";
    void startBgMusic();
    void playBgMusic();
    void stopBgMusic();
    void print_r(const plat::Value& value);
    plat::Value deepCopyTable(const plat::Value& value) const;

    bool isAndroid() const { return isAndroid_; }
    int currentGlowFolder() const { return glowFolder_; }
    int nextGlowImage() const { return glowCounter_; }
    static std::string glowFolderName(int folder);

  private:
    plat::DisplayPtr makeGlow(const plat::TextOptions& textOptions, plat::Color glowColor);
    plat::DisplayPtr storeGlow(plat::Snapshot& snapshot);

    App& app_;
    plat::Platform& platform_;
    bool isAndroid_;
    bool dumpTables_;
    int glowFolder_ = 1;
    int glowCounter_ = 1;
};

}  // namespace cpr
