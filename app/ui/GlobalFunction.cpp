/*
 * Builds the glowing texts the screens show, keeps their stored images in two temporary folders,
 * controls the one background music channel, and dumps or copies script tables. A text request
 * becomes platform text options, from which a blurred layer and a sharp layer are made and
 * grouped. On Android the blurred layer takes a detour through a PNG file, whose folder and number
 * come from state shared with the folder swap. The platform check and the dump switch are read
 * once, at construction, so later changes to either have no effect on an existing object.
 */
#include "app/ui/GlobalFunction.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_set>

#include "app/core/GeneralSetting.hpp"
#include "app/core/GlobalData.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/KivSolanButtonObject.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Audio.hpp"

namespace cpr {

namespace fs = std::filesystem;

namespace {

bool nameIsAndroid(std::string name) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "android";
}

}  // namespace

// --- GlowText ---

GlowText::GlowText(plat::DisplayPtr glow, plat::TextPtr sharp)
    : glow_(std::move(glow)), sharp_(std::move(sharp)) {
    // Insertion order is drawing order, so the glow must go in first to lie behind the sharp text.
    insert(glow_);
    insert(sharp_);
}

void GlowText::setFillColor(const std::vector<double>& color) {
    setFillColor(plat::Color::fromList(color));
}

// Only the sharp text changes; the glow keeps the colour it was made with, so a new glow colour
// needs a new text.
void GlowText::setFillColor(plat::Color color) {
    sharp_->setFillColor(color);
    sharp_->alpha = GlobalFunction::kSharpAlpha;
}

// --- TextContent ---

TextContent::TextContent(double number) : text_(plat::Value(number).toString()) {}

// --- GlobalFunction ---

GlobalFunction::GlobalFunction(App& app)
    : app_(app),
      platform_(app.platform()),
      isAndroid_(nameIsAndroid(platform_.device().platform)),
      dumpTables_(networkDebugStatus(app.settings())) {
    app.require<DisplayUtility>();
    app.require<KivSolanButtonObject>();
    // Both folders are made up front because neither storing a glow nor swapping folders creates
    // one.
    for (int folder : {1, 2}) {
        // An existing folder stays as it is.
        platform_.files().makeDirectory(glowFolderName(folder), plat::Directory::Temporary);
    }
}

std::string GlobalFunction::glowFolderName(int folder) {
    return kGlowFolder + std::to_string(folder);
}

GlowTextPtr GlobalFunction::newText(const NewTextOptions& options) {
    plat::TextOptions textOptions;
    textOptions.text = options.text.str();
    textOptions.font = options.font;
    textOptions.fontSize = options.fontSize;
    textOptions.width = options.width.value_or(0.0);
    textOptions.height = options.height.value_or(0.0);
    textOptions.align = options.align.value_or(plat::TextAlign::Left);
    textOptions.minFontSize = options.minFontSize;

    // Both layers are built from the same options, so that font, box and alignment agree and the
    // glow sits exactly behind the letters.
    plat::DisplayPtr glow = makeGlow(textOptions, plat::Color::fromList(options.glowColor));
    auto sharp = plat::Text::create(platform_, textOptions);
    sharp->setFillColor({1, 1, 1});
    sharp->alpha = kSharpAlpha;

    auto group = std::make_shared<GlowText>(std::move(glow), std::move(sharp));
    group->x = options.x;
    group->y = options.y;
    if (options.parent) options.parent->insert(group);
    return group;
}

plat::DisplayPtr GlobalFunction::makeGlow(const plat::TextOptions& textOptions,
                                          plat::Color glowColor) {
    auto glowText = plat::Text::create(platform_, textOptions);
    glowText->setFillColor(glowColor);
    // The snapshot takes its size from the text after layout, not from the requested width and
    // height, which may be 0 when unset.
    auto snapshot = plat::Snapshot::create(platform_, glowText->width(), glowText->height());
    snapshot->group().insert(glowText);
    snapshot->setBlur({kBlurSize, kBlurSigma});
    if (!isAndroid_) return snapshot;
    plat::DisplayPtr stored = storeGlow(*snapshot);
    // If the PNG could not be written, the live snapshot is shown instead, so the text still has
    // its glow.
    return stored ? stored : snapshot;
}

plat::DisplayPtr GlobalFunction::storeGlow(plat::Snapshot& snapshot) {
    // The first image is "glowText1/glowText1.png". The number runs on across swaps: after five
    // images and one swap the next is "glowText2/glowText6.png".
    std::string name =
        glowFolderName(glowFolder_) + "/" + kGlowFolder + std::to_string(glowCounter_) + ".png";
    fs::path file = platform_.files().pathFor(name, plat::Directory::Temporary);
    if (!snapshot.savePng(file).ok) return nullptr;
    // Counted only after a successful save, so a failed number is tried again by the next glow.
    ++glowCounter_;
    // The file was just written from these pixels: its size needs no second reading.
    const plat::Raster& pixels = snapshot.pixels();
    auto image = std::make_shared<plat::Image>(
        file.string(),
        plat::Size{static_cast<double>(pixels.width()), static_cast<double>(pixels.height())});
    // The file holds device pixels; shown at the text's size in content units.
    double unitsPerPixel = 1.0 / snapshot.pixelsPerUnit();
    // With 2 pixels per unit, a file 200 pixels wide is scaled by 0.5 and covers 100 units.
    image->xScale = unitsPerPixel;
    image->yScale = unitsPerPixel;
    return image;
}

void GlobalFunction::swapGlowTextDirAndClearOldText() {
    // The folder emptied is the one being switched to, not the one just left. Images made since
    // the last swap therefore keep their files until the swap after this one.
    glowFolder_ = glowFolder_ == 1 ? 2 : 1;
    fs::path folder =
        platform_.files().pathFor(glowFolderName(glowFolder_), plat::Directory::Temporary);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The switch has already happened, so a folder that cannot be opened is merely left unemptied.
    if (ec) return;
    for (const fs::directory_entry& entry : it) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) fs::remove(entry.path(), ignored);
    }
}

void GlobalFunction::startBgMusic() {
    auto& audio = platform_.get<plat::Audio>();
    // A paused channel counts as started too; otherwise a call during a pause would play the track
    // anew instead of leaving it to playBgMusic.
    if (audio.isPlaying(GlobalData::BG_SOUND_CHANNEL) ||
        audio.isPaused(GlobalData::BG_SOUND_CHANNEL)) {
        return;
    }
    plat::PlayOptions music;
    music.channel = GlobalData::BG_SOUND_CHANNEL;
    music.loops = -1;
    music.fadeIn = GlobalData::FADE_IN_SECOND;
    audio.play(audio.loadSound(kBgMusic), music);
}

void GlobalFunction::playBgMusic() {
    auto& audio = platform_.get<plat::Audio>();
    if (audio.isPaused(GlobalData::BG_SOUND_CHANNEL)) audio.resume(GlobalData::BG_SOUND_CHANNEL);
}

void GlobalFunction::stopBgMusic() {
    auto& audio = platform_.get<plat::Audio>();
    if (audio.isPlaying(GlobalData::BG_SOUND_CHANNEL)) audio.pause(GlobalData::BG_SOUND_CHANNEL);
}

// --- print_r ---

namespace {

// One printer serves one dump: the set of tables already printed lasts for that dump only, so the
// next one shows them in full again.
class TablePrinter {
  public:
    explicit TablePrinter(plat::Console& console) : console_(console) {}

    void print(const plat::Value& value) {
        if (value.isTable()) {
            console_.line(value.toString() + " {");
            entries(value, "  ");
            console_.line("}");
        } else {
            console_.line("  " + value.toString());
        }
        console_.line("");
    }

  private:
    void entries(const plat::Value& table, const std::string& indent) {
        const plat::Table* t = table.asTable().get();
        // The table is recorded before its contents are visited, so one that contains itself ends
        // in a "*" line instead of endless recursion. A table merely reached twice is also
        // shortened the second time.
        if (!printed_.insert(t).second) {
            console_.line(indent + "*" + table.toString());
            return;
        }
        // List items are shown with keys from 1, ahead of the named entries.
        for (std::size_t i = 0; i < t->items().size(); ++i) {
            entry(table, std::to_string(i + 1), t->items()[i], indent);
        }
        for (const auto& [key, value] : t->entries())
            entry(table, key, value, indent);
    }

    void entry(const plat::Value& enclosing, const std::string& key, const plat::Value& value,
               const std::string& indent) {
        std::string head = indent + "[" + key + "] => ";
        if (value.isTable()) {
            // The head names the enclosing table, as the dump always has.
            console_.line(head + enclosing.toString() + " {");
            // The head adds six characters around the key, so the closing brace lands under the
            // table's name and the contents two further in. For key "name" at indent 2, that is 12
            // and 14 spaces.
            entries(value, indent + std::string(key.size() + 8, ' '));
            console_.line(indent + std::string(key.size() + 6, ' ') + "}");
        } else if (value.isString()) {
            // The quotes tell the string "1" from the number 1.
            console_.line(head + "\"" + value.asString() + "\"");
        } else {
            console_.line(head + value.toString());
        }
    }

    plat::Console& console_;
    std::unordered_set<const plat::Table*> printed_;
};

// Tables are rebuilt recursively, list items first and then named entries; other values are
// returned as they are. A table reached by two paths becomes two separate copies.
plat::Value copyDeep(const plat::Value& value) {
    if (!value.isTable()) return value;
    const plat::Table& source = *value.asTable();
    auto copy = plat::Table::make();
    for (const plat::Value& item : source.items())
        copy->push(copyDeep(item));
    for (const auto& [key, item] : source.entries())
        copy->set(key, copyDeep(item));
    return plat::Value(copy);
}

}  // namespace

void GlobalFunction::print_r(const plat::Value& value) {
    if (!dumpTables_) return;
    TablePrinter(platform_.console()).print(value);
}

plat::Value GlobalFunction::deepCopyTable(const plat::Value& value) const {
    return copyDeep(value);
}

}  // namespace cpr
