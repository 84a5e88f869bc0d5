// globalFunction: the shared display and utility operations every screen uses.
//
// newText is the one way text reaches the screen: a group holding a blurred glow of the text
// in the glow colour behind the sharp text in white at opacity 0.9. It takes an options record
// or positional arguments (parent, text, x, y, width, height, font, fontSize), each taken when
// the argument under the cursor has the field's type; an absent argument ends the reading. On
// Android the glow is rendered once into a PNG in the temporary directory ("glowText1/" or
// "glowText2/", a running number per run) and shown as an image; elsewhere the glow is a
// snapshot whose blur is rendered once, when first drawn. swapGlowTextDirAndClearOldText
// switches the folder new glow images go to and empties it.
//
// playBgMusic resumes the background music channel if it is paused; stopBgMusic pauses it if it
// plays (never stops it). print_r dumps a value to the console while NetworkFunction's debug
// flag is on. deepCopyTable copies tables all the way down.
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

// The options record of newText; unset fields keep their defaults.
struct NewTextOptions {
    plat::Value text = "";  // a number shows in its decimal form
    double x = 0.0, y = 0.0;
    double fontSize = 14.0;
    plat::Font font;
    std::vector<double> glowColor{0.0, 0.5, 1.0};
    std::optional<double> width;
    std::optional<double> height;
    std::optional<plat::TextAlign> align;
    plat::Group* parent = nullptr;
    // How far a boxed text may shrink to fit its box (plat::TextOptions); 0: the legible floor.
    double minFontSize = 0.0;
};

// One positional argument of newText.
class TextArg {
  public:
    enum class Kind { Absent, Parent, Text, Number, Font };
    TextArg() = default;
    TextArg(std::nullptr_t) {}
    TextArg(plat::Group* group) : kind_(group ? Kind::Parent : Kind::Absent), group_(group) {}
    TextArg(const plat::GroupPtr& group) : TextArg(group.get()) {}
    TextArg(const char* text) : kind_(Kind::Text), text_(text) {}
    TextArg(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    TextArg(double n) : kind_(Kind::Number), number_(n) {}
    TextArg(int n) : kind_(Kind::Number), number_(n) {}
    TextArg(plat::Font font) : kind_(Kind::Font), font_(std::move(font)) {}

    Kind kind() const { return kind_; }
    plat::Group* group() const { return group_; }
    const std::string& text() const { return text_; }
    double number() const { return number_; }
    const plat::Font& font() const { return font_; }

  private:
    Kind kind_ = Kind::Absent;
    plat::Group* group_ = nullptr;
    std::string text_;
    double number_ = 0.0;
    plat::Font font_;
};

// The positional reading of newText, as an options record.
NewTextOptions readTextArgs(const std::vector<TextArg>& args);

class GlobalFunction {
  public:
    static constexpr const char* kModuleName = "Global/GlobalFunction";
    explicit GlobalFunction(App& app);

    static constexpr int kBlurSize = 16;         // pixels, both directions
    static constexpr double kBlurSigma = 500.0;  // pixels
    static constexpr double kSharpAlpha = 0.9;
    static constexpr const char* kGlowFolder = "glowText";  // + 1 or 2, in the temporary dir

    GlowTextPtr newText(const NewTextOptions& options);
    GlowTextPtr newText(const std::vector<TextArg>& positional);
    template <class A, class B, class... Rest>
    GlowTextPtr newText(A&& a, B&& b, Rest&&... rest) {
        return newText(std::vector<TextArg>{TextArg(std::forward<A>(a)),
                                            TextArg(std::forward<B>(b)),
                                            TextArg(std::forward<Rest>(rest))...});
    }

    void swapGlowTextDirAndClearOldText();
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
    int glowFolder_ = 1;
    int glowCounter_ = 1;
};

}  // namespace cpr
