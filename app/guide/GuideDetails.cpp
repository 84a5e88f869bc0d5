/*
 * Lays out the screens of an in-app guide. A step record is copied into a render input, its type
 * string picks a renderer from a table, and that renderer fills a new group through shared helpers
 * for looping pictures, wrapped texts, ruled headings and moving arrows. Positions count from the
 * group's origin with y growing downwards, and come from the sizes in the records, so a picture
 * that cannot be made leaves its neighbours in place. What outlives a render is the cache of
 * loaded samples and the channel last played. Touch handlers and the sample's end callback hold a
 * plain pointer to the GuideDetails object, so it must outlive both.
 */
#include "app/guide/GuideDetails.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/core/GlobalData.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"
#include "platform/core/Tween.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Audio.hpp"

namespace cpr {

namespace {

// Picture scales of the renderers (displayed size / sheet frame size).
constexpr double kScaleIndicator = 0.5;
constexpr double kScaleImage = 0.5;
constexpr double kScaleImageLarge = 0.6;  // step 17
constexpr double kScaleSpreadSheet = 0.55;
constexpr double kScaleSpreadSheetPair = 0.45;  // step 16
constexpr double kScaleStep = 0.4;
constexpr double kScaleSound = 0.7;
constexpr double kScaleDuplicate = 0.6;
constexpr double kScaleOptional = 0.5;
constexpr double kScaleIndicatorOptional = 0.4;
constexpr double kScaleExterior = 0.5;
constexpr double kScaleCloset = 0.6;

// Text sizes, content units.
constexpr double kSizeText = 32.0;
constexpr double kSizeCondition = 18.0;
constexpr double kSizeScenarioHeading = 26.0;
constexpr double kSizeListHeading = 18.0;
constexpr double kSizeListLead = 24.0;
constexpr double kSizeOptional = 28.0;
constexpr double kSizeRowText = 18.0;

constexpr double kIndicatorWidth = 50.0;    // the moving arrow between pictures
constexpr double kDownArrowWidth = 25.0;    // the moving arrow inside a scenario panel
constexpr double kNumberArrowWidth = 15.0;  // leads each line of the numbered list
constexpr double kListSpacing = 37.5;       // between the lines of the numbered list
constexpr double kListBox = 0.85;           // of the spacing: the most one list text may fill
constexpr double kSituationShare = 0.4;     // of a scenario panel's inner height, at most
constexpr double kRuleHeight = 2.0;
// A heading 30 high centred on y 0 gets its rules at -15 and at -15 + 33 = 18, so the lower rule
// stands a little clear of the text.
constexpr double kRuleSpacing = 1.1;  // text heights from the upper to the lower rule
constexpr double kCaptionGap = 4.0;   // between a picture and the text under it
constexpr double kPanelPadding = 10.0;

// Layout shares of the content area.
constexpr double kConditionRise = 0.2;      // of the height, above the centre
// Applied with a minus sign, as y grows downwards: on a content area 320 high the heading sits at
// -54.4 and the panels, with kPanelsDrop, at +32.
constexpr double kHeadingRise = 0.17;       // of the height, above the centre
constexpr double kPanelsDrop = 0.1;         // of the height: panels and list below the heading
constexpr double kPanelWidth = 0.23;        // of the width
constexpr double kPanelHeight = 0.42;       // of the height
constexpr double kListBgWidth = 0.8;        // of the width
constexpr double kListBgHeight = 0.4;       // of the height
constexpr double kListWrap = 0.75;          // of the width
constexpr double kListLeadInset = 0.03;     // of the width, from the background's left edge
constexpr double kListColumn = -0.15;       // of the width: left edge of the list column
constexpr double kStepArrowWidth = 0.1;     // of the width
constexpr double kRowArrowWidth = 0.05;     // of the width
constexpr double kSoundButtonWidth = 0.08;  // of the width
// Multiplied by the real height it gives the width a 16:9 screen of that height would have: 360
// high gives 640, of which a panel's share is 147.2.
constexpr double kWideScreen = 16.0 / 9.0;  // the shape the layout shares were set for

// Offset of item i when n items are spread evenly around 0: three items 100 apart land on -100, 0
// and 100, two on -50 and 50, a single one on 0. Both counts become double before the subtraction,
// so i below the middle gives a negative offset instead of wrapping round as an unsigned value.
double centred(std::size_t i, std::size_t n, double spacing) {
    return (static_cast<double>(i) - (static_cast<double>(n) - 1.0) / 2.0) * spacing;
}

// Returns a reference, not a copy: into the caller's list, so it lasts only as long as that list
// is unchanged, or to a static string when the list is empty, which stays valid throughout.
const std::string& firstOr(const std::vector<std::string>& list) {
    static const std::string empty;
    return list.empty() ? empty : list.front();
}

// Moves a finished group up by a tenth of its height.
plat::GroupPtr raisedByTenth(const plat::GroupPtr& inner) {
    // The shift goes on the inner group, so the caller can still position the returned outer one
    // without losing it. The height is read here, so everything must already be inserted: a group
    // 200 high moves to y -20.
    auto outer = plat::Group::create();
    outer->insert(inner);
    inner->y = -0.1 * inner->height();
    return outer;
}

}  // namespace

// Only references are kept, so the app, its platform and both modules must outlive this object.
GuideDetails::GuideDetails(App& app)
    : app_(app),
      platform_(app.platform()),
      text_(app.require<GlobalFunction>()),
      images_(app.require<DisplayUtility>()) {}

plat::GroupPtr GuideDetails::createTitleGroup(const std::string& title) {
    auto group = plat::Group::create();
    NewTextOptions options;
    options.text = title;
    options.font = plat::Font::system();
    options.fontSize = kTitleSize;
    options.align = plat::TextAlign::Center;
    options.parent = group.get();
    text_.newText(options);
    return group;
}

// A new type needs its renderer entered in this table. The match is exact, including upper and
// lower case, and an unknown type yields nullptr, which the caller must check before inserting the
// result.
plat::GroupPtr GuideDetails::getGuideType(const GuideRenderInput& in) {
    using Renderer = plat::GroupPtr (GuideDetails::*)(const GuideRenderInput&);
    // Built once, on the first call, and shared by all instances: it holds member pointers, which
    // are bound to an object only at the call below.
    static const std::unordered_map<std::string, Renderer> renderers = {
        {"text", &GuideDetails::renderText},
        {"indicator", &GuideDetails::renderIndicator},
        {"image", &GuideDetails::renderImage},
        {"spreadSheet", &GuideDetails::renderSpreadSheet},
        {"scenarios", &GuideDetails::renderScenarios},
        {"step", &GuideDetails::renderStep},
        {"instruction", &GuideDetails::renderInstruction},
        {"sound", &GuideDetails::renderSound},
        {"duplicate", &GuideDetails::renderDuplicate},
        {"optional", &GuideDetails::renderOptional},
        {"indicator_optional", &GuideDetails::renderIndicatorOptional},
        {"exterior", &GuideDetails::renderExterior},
        {"closet", &GuideDetails::renderCloset},
    };
    auto it = renderers.find(in.guideType);
    if (it == renderers.end()) return nullptr;
    return (this->*(it->second))(in);
}

// Leaves the music and the icons alone, because the onComplete handler set in playSample restores
// them.
void GuideDetails::stopAudioFnc() {
    if (playMusic_) platform_.get<plat::Audio>().stop(*playMusic_);
}

// ---- building blocks ---------------------------------------------------------------------

std::shared_ptr<plat::Sprite> GuideDetails::picture(plat::Group& parent, const GuidePicture& record,
                                                    double scale, double x, double y) {
    // Cuts the sheet into frames by the record's sizes, then plays them as one sequence. Frames
    // count from 1, so the sequence runs from 1 to numFrames. Returns nullptr if no sprite could
    // be made; the renderers ignore the result, since they compute spacing and captions from the
    // record.
    plat::SheetOptions sheet;
    sheet.frameWidth = record.width;
    sheet.frameHeight = record.height;
    sheet.numFrames = record.numFrames;
    auto frames = plat::ImageSheet::create(platform_, record.imagePath, sheet);
    plat::SpriteSequence loop;
    loop.start = 1;
    loop.count = record.numFrames;
    loop.time = record.time;
    loop.loopCount = 0;
    auto sprite = plat::Sprite::create(platform_, frames, {loop}, &parent);
    if (!sprite) return nullptr;
    sprite->xScale = sprite->yScale = scale;
    sprite->x = x;
    sprite->y = y;
    sprite->play();
    return sprite;
}

// On content 480 wide this is 0.8 * 480 - 8 = 376.
double GuideDetails::usableWidth() const {
    return kUsableWidth * platform_.content().width - 2 * kUsableGap;
}

double GuideDetails::pictureRow(plat::Group& parent, const std::vector<GuidePicture>& pictures,
                                double scale, double gap) {
    // Holds the largest half height, since the pictures are all centred on y 0; an empty row
    // returns 0. Callers place their caption below this value.
    double bottom = 0.0;
    const std::size_t n = pictures.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GuidePicture& record = pictures[i];
        // The spacing uses this picture's own width, so a row is even only when its pictures are
        // equally wide. Two pictures 300 wide at scale 0.5 without a gap get centres -75 and 75
        // and touch at 0.
        picture(parent, record, scale, centred(i, n, record.width * scale + gap), 0.0);
        bottom = std::max(bottom, record.height * scale / 2);
    }
    return bottom;
}

std::shared_ptr<GlowText> GuideDetails::caption(plat::Group& parent, const std::string& text,
                                                double size, double x, double top, double wrap) {
    // An empty text adds nothing to the group, so callers must allow for nullptr before they use
    // the result.
    if (text.empty()) return nullptr;
    NewTextOptions options;
    options.text = text;
    options.fontSize = size;
    options.align = plat::TextAlign::Center;
    options.width = wrap > 0.0 ? wrap : usableWidth();
    options.parent = &parent;
    auto glow = text_.newText(options);
    glow->x = x;
    // Texts are positioned by their centre, and the height is known only once the text is wrapped,
    // so the top edge is converted here: top 80 and height 40 give y 100.
    glow->y = top + glow->height() / 2.0;
    return glow;
}

// Sets the text's left edge at `left` by adding half the measured width, while y is its vertical
// centre. An empty text gives nullptr.
plat::DisplayPtr GuideDetails::leftText(plat::Group& parent, const std::string& text, double size,
                                        double left, double y, double wrap, double box) {
    if (text.empty()) return nullptr;
    NewTextOptions options;
    options.text = text;
    options.fontSize = size;
    options.align = plat::TextAlign::Left;
    if (wrap > 0.0) options.width = wrap;
    // The box height counts only together with a wrap width; a `box` passed without `wrap` is
    // ignored.
    if (wrap > 0.0 && box > 0.0) options.height = box;
    options.parent = &parent;
    auto glow = text_.newText(options);
    glow->x = left + glow->width() / 2.0;
    glow->y = y;
    return glow;
}

void GuideDetails::headingWithRules(plat::Group& parent, const std::string& text, double size,
                                    double rulesFactor, double y) {
    NewTextOptions options;
    options.text = text;
    options.fontSize = size;
    options.align = plat::TextAlign::Center;
    options.y = y;
    options.parent = &parent;
    auto heading = text_.newText(options);
    // The rules follow the measured heading, so a longer title widens them and a taller one moves
    // them apart.
    const double top = y - heading->height() / 2.0;
    const double width = rulesFactor * heading->width();
    for (double ruleY : {top, top + kRuleSpacing * heading->height()}) {
        plat::RoundedRectangle::create(&parent, 0.0, ruleY, width, kRuleHeight, kRuleHeight / 2);
    }
}

plat::DisplayPtr GuideDetails::indicatorImage(plat::Group& parent, const std::string& path,
                                              double width, double x, double y) {
    auto image = images_.loadImageWithWidth({.parent = &parent, .path = path, .side = width});
    if (!image) return nullptr;
    image->x = x;
    image->y = y;
    return image;
}

// The target is computed from the arrow's current x, so the arrow must be in its start position
// before this call. An arrow 50 wide travels 80 units. A null arrow, from an image that did not
// load, is skipped.
void GuideDetails::moveRight(const plat::DisplayPtr& arrow) {
    if (!arrow) return;
    plat::TweenParams params;
    params.time = kArrowCycle;
    params.iterations = 0;
    params.x = arrow->x + kRightArrowTravel * arrow->width();
    platform_.tweens().to(arrow, params);
}

// Travels one arrow height down from the current y, so y must be set first, as renderScenarios
// does.
void GuideDetails::moveDown(const plat::DisplayPtr& arrow) {
    if (!arrow) return;
    plat::TweenParams params;
    params.time = kArrowCycle;
    params.iterations = 0;
    params.y = arrow->y + arrow->height();
    platform_.tweens().to(arrow, params);
}

// ---- renderers ---------------------------------------------------------------------------

plat::GroupPtr GuideDetails::renderText(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    NewTextOptions options;
    options.text = firstOr(in.guideText);
    options.fontSize = kSizeText;
    options.align = plat::TextAlign::Center;
    options.parent = group.get();
    text_.newText(options);
    return group;
}

plat::GroupPtr GuideDetails::renderIndicator(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    // Step 2 packs its pictures closer, at 1.5 widths instead of 2. Two pictures displayed 150
    // wide leave 75 between them instead of 150.
    const bool callAndTap = in.guideIndex == 2;
    const std::size_t n = in.guideImage.size();
    std::vector<double> xs;
    for (std::size_t i = 0; i < n; ++i) {
        const GuidePicture& record = in.guideImage[i];
        const double w = record.width * kScaleIndicator;
        const double h = record.height * kScaleIndicator;
        const double x = centred(i, n, (callAndTap ? 1.5 : 2.0) * w);
        xs.push_back(x);
        picture(*group, record, kScaleIndicator, x, 0.0);
        // A caption may fill the spacing less kUsableGap on each side, so neighbouring captions
        // stay 8 units apart: a spacing of 300 gives 292. The 0 for a single picture makes caption
        // use the whole usable width.
        const double column = n > 1 ? (callAndTap ? 1.5 : 2.0) * w - 2 * kUsableGap : 0.0;
        if (auto text =
                caption(*group, record.imageDesc, kCaptionSize, x, h / 2 + kCaptionGap, column)) {
            // Step 2 sets its captions one caption line lower.
            if (callAndTap) text->y += text->sharp()->lineHeight();
        }
    }
    // Written as i + 1 < size because size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double middle = (xs[i] + xs[i + 1]) / 2.0;
        // Starts half a pass left of the middle, so the movement is centred in the gap: with a 50
        // wide arrow it runs from middle - 40 to middle + 40.
        const double start = middle - kRightArrowTravel / 2.0 * kIndicatorWidth;
        moveRight(indicatorImage(*group, firstOr(in.guideIndicator), kIndicatorWidth, start, 0.0));
    }
    return group;
}

plat::GroupPtr GuideDetails::renderImage(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const double scale = in.guideIndex == 17 ? kScaleImageLarge : kScaleImage;
    const std::size_t n = in.guideImage.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GuidePicture& record = in.guideImage[i];
        const double w = record.width * scale;
        const double h = record.height * scale;
        const double x = centred(i, n, 1.25 * w);
        // Pictures sit slightly above the centre, except in step 3, and the caption follows
        // through y. A picture displayed 150 high gets y -7.5, and its caption starts at -7.5 + 75
        // + 4 = 71.5.
        const double y = in.guideIndex == 3 ? 0.0 : -0.05 * h;
        picture(*group, record, scale, x, y);
        caption(*group, record.imageDesc, kCaptionSize, x, y + h / 2 + kCaptionGap,
                n > 1 ? 1.25 * w - 2 * kUsableGap : 0.0);
    }
    if (!in.guideCondition.empty()) {
        NewTextOptions options;
        options.width = usableWidth();
        options.text = in.guideCondition;
        options.fontSize = kSizeCondition;
        options.align = plat::TextAlign::Center;
        options.y = -kConditionRise * platform_.content().height;
        options.parent = group.get();
        text_.newText(options);
    }
    // Done last because the lift is a tenth of the full height, captions and condition text
    // included.
    if (in.guideIndex == 4 || in.guideIndex == 15) return raisedByTenth(group);
    return group;
}

plat::GroupPtr GuideDetails::renderSpreadSheet(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const bool pair = in.guideIndex == 16;
    const double scale = pair ? kScaleSpreadSheetPair : kScaleSpreadSheet;
    double previousX = 0.0;
    for (std::size_t i = 0; i < in.guideImage.size(); ++i) {
        const GuidePicture& record = in.guideImage[i];
        const double w = record.width * scale;
        const double h = record.height * scale;
        double x = 0.0;
        double captionX = 0.0;
        if (pair) {
            // In step 16 the first picture sits a little left of the centre and each later one a
            // full width further right. Displayed 135 wide, two pictures get centres -20.25 and
            // 114.75, while the first caption is shifted the other way, to 20.25.
            x = i == 0 ? -0.15 * w : previousX + w;
            captionX = i == 0 ? 0.15 * w : x;
        }
        const double y = -0.1 * h;
        picture(*group, record, scale, x, y);
        caption(*group, record.imageDesc, kCaptionSize, captionX, y + h / 2 + kCaptionGap,
                pair ? 1.7 * w : 0.0);
        previousX = x;
    }
    return group;
}

plat::GroupPtr GuideDetails::renderScenarios(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const double W = platform_.content().width;
    const double H = platform_.content().height;
    const double headingY = -kHeadingRise * H;
    const double bodyY = kPanelsDrop * H;
    // The list background decides the layout: without one, each scenario gets its own panel with
    // situation, arrow and result; with one, the scenarios become lines of a single list and their
    // results are not shown.
    const bool numberedList = !in.guideScenariosBg.empty();

    if (!numberedList) {
        headingWithRules(*group, in.guideScenariosTitle, kSizeScenarioHeading, 2.0, headingY);
        // On a narrow screen the panels take a third of the usable width, or as much as they
        // have at 16:9, whichever is less: their texts would not fit a quarter of 4:3.
        const double panelW =
            std::max(kPanelWidth * W, std::min(usableWidth() / 3, kPanelWidth * kWideScreen * H));
        const double panelH = kPanelHeight * H;
        const std::size_t n = in.guideScenariosText.size();
        for (std::size_t i = 0; i < n; ++i) {
            const GuideScenario& scenario = in.guideScenariosText[i];
            // Spaced by exactly one panel width, so the panels stand edge to edge. On 480 x 320
            // the width is min(125.3, 130.8), as that exceeds the plain share of 110.4, and three
            // panels are centred on -125.3, 0 and 125.3.
            const double x = centred(i, n, panelW);
            if (auto panel = images_.loadImageWithWidth(
                    {.parent = group.get(), .path = scenario.background, .side = panelW})) {
                // Loading by width keeps the image's own proportions; this stretches it to the
                // panel. The texts below use the computed panel size, so they are placed the same
                // if the image is absent.
                panel->setSize(panelW, panelH);
                panel->x = x;
                panel->y = bodyY;
            }
            const double wrap = panelW - 2 * kPanelPadding;
            NewTextOptions options;
            options.fontSize = kCaptionSize;
            options.align = plat::TextAlign::Center;
            options.width = wrap;
            options.parent = group.get();
            options.text = scenario.text;
            auto situation = text_.newText(options);
            const double situationRoom = kSituationShare * (panelH - 2 * kPanelPadding);
            // The height is known only after the text is made, so a text that is too tall is
            // removed and made again with a height limit. On a content height of 320 the limit is
            // 0.4 * (134.4 - 20) = 45.76. The limit is then cleared, as the same options go on to
            // build the result text.
            if (situation->height() > situationRoom) {
                situation->removeSelf();
                options.height = situationRoom;
                situation = text_.newText(options);
                options.height.reset();
            }
            const double top = bodyY - panelH / 2 + kPanelPadding;
            // This is the height of the whole situation text, which may span several lines, and
            // not of one line.
            const double lineH = situation->height();
            situation->x = x;
            situation->y = top + lineH / 2;
            options.text = scenario.result;
            auto result = text_.newText(options);
            // Two and a half text heights down, or higher where that leaves the result too
            // little room, though never over the arrow's path.
            const double panelBottom = bodyY + panelH / 2 - kPanelPadding;
            // The arrow starts right under the situation text and moves down by its own height, so
            // it sweeps two heights. Twice the width covers that for an arrow no taller than it is
            // wide.
            const double arrowPath = 2.0 * kDownArrowWidth;
            // Worked from a top of 0 with the panel bottom at 114.4 and a result 40 high: a
            // situation 20 high gives max(70, min(50, 74.4)) = 70, which fits. One 40 high gives
            // max(90, min(100, 74.4)) = 90, leaving 24.4, so the result is made again in a box
            // below.
            const double resultTop =
                std::max(top + lineH + arrowPath,
                         std::min(top + 2.5 * lineH, panelBottom - result->height()));
            const double room = panelBottom - resultTop;
            if (result->height() > room && room > 0.0) {
                // Too long for what is left of the panel: the same text in a box that fits.
                result->removeSelf();
                options.height = room;
                result = text_.newText(options);
                options.height.reset();
            }
            result->x = x;
            result->y = resultTop + result->height() / 2;
            auto arrow =
                indicatorImage(*group, firstOr(in.guideIndicator), kDownArrowWidth, x, 0.0);
            if (arrow) {
                // The arrow's height is known only after loading, so it is created at y 0 and
                // placed here, before moveDown reads its y.
                arrow->y = top + lineH + arrow->height() / 2;
                moveDown(arrow);
            }
        }
        return group;
    }

    if (auto bg = images_.loadImageWithWidth(
            {.parent = group.get(), .path = in.guideScenariosBg, .side = kListBgWidth * W})) {
        // The background goes in first so that the heading and the list are drawn over it.
        bg->setSize(kListBgWidth * W, kListBgHeight * H);
        bg->y = bodyY;
    }
    headingWithRules(*group, in.guideScenariosTitle, kSizeListHeading, 1.5, headingY);
    const double column = kListColumn * W;
    // On content 480 wide the column starts at -72, the lead-in at -192 + 14.4 = -177.6 and the
    // list texts at -72 + 15 + 8 = -49. The lead-in may then be 95.6 wide, ending 10 short of the
    // column.
    const double leadLeft = -kListBgWidth * W / 2 + kListLeadInset * W;
    const double textLeft = column + kNumberArrowWidth + 8.0;
    // The lead-in ends before the numbered column, and the list inside the background.
    leftText(*group, in.guideScenariosStartText, kSizeListLead, leadLeft, bodyY,
             column - kPanelPadding - leadLeft);
    // The second limit keeps the right edge kPanelPadding inside the background: at width 480 it
    // is 192 - 10 + 49 = 231, so the texts end at 182 and the 0.75 share of 360 does not apply.
    const double listWrap =
        std::min(kListWrap * W, kListBgWidth * W / 2 - kPanelPadding - textLeft);
    const std::size_t n = in.guideScenariosText.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double y = bodyY + centred(k, n, kListSpacing);
        // Arrow images are matched to lines by index. A line beyond the last image has no arrow
        // but keeps the same left edge.
        if (k < in.guideIndicator.size()) {
            indicatorImage(*group, in.guideIndicator[k], kNumberArrowWidth,
                           column + kNumberArrowWidth / 2, y);
        }
        // The height limit of 0.85 * 37.5, about 31.9, keeps a wrapped text from running into the
        // lines above and below.
        leftText(*group, in.guideScenariosText[k].text, kCaptionSize, textLeft, y, listWrap,
                 kListBox * kListSpacing);
    }
    return group;
}

plat::GroupPtr GuideDetails::renderStep(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    double bottom = 0.0;
    const std::size_t n = in.guideImage.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GuidePicture& record = in.guideImage[i];
        const double w = record.width * kScaleStep;
        // At two widths apart, a pair displayed 120 wide is centred on -120 and 120, leaving 120
        // free around the origin for the still arrow placed there.
        picture(*group, record, kScaleStep, centred(i, n, 2.0 * w), 0.0);
        bottom = std::max(bottom, record.height * kScaleStep / 2);
    }
    indicatorImage(*group, firstOr(in.guideIndicator), kStepArrowWidth * platform_.content().width,
                   0.0, 0.0);
    caption(*group, firstOr(in.guideText), kCaptionSize, 0.0, bottom + kCaptionGap);
    return group;
}

plat::GroupPtr GuideDetails::renderInstruction(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const double headingY = -kHeadingRise * platform_.content().height;
    headingWithRules(*group, in.guideScenariosTitle, kSizeListHeading, 1.15, headingY);
    // The running top edge for the lines: each one moves it down by its own height plus 9.6, so
    // wrapped lines push the following ones further.
    double top = headingY + 2.0 * kSizeListHeading;
    for (const std::string& line : in.guideText) {
        if (auto text = caption(*group, line, kCaptionSize, 0.0, top)) {
            top += text->height() + 0.6 * kCaptionSize;
        } else {
            top += 1.6 * kCaptionSize;
        }
    }
    return group;
}

plat::GroupPtr GuideDetails::renderSound(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const double W = platform_.content().width;
    double h = 0.0;
    if (!in.guideImage.empty()) {
        const GuidePicture& record = in.guideImage.front();
        const double w = record.width * kScaleSound;
        h = record.height * kScaleSound;
        // The picture's right edge lies on the origin, which leaves the right half for the
        // description above the centre and the button below it.
        picture(*group, record, kScaleSound, -w / 2, 0.0);
        leftText(*group, record.imageDesc, kCaptionSize, kPanelPadding, -0.2 * h,
                 usableWidth() / 2 - kPanelPadding);
    }
    if (in.guideSound.empty()) return group;
    const GuideSoundButton& button = in.guideSound.front();
    // On a narrow screen the share of the width could fall below a size that is easy to touch, so
    // TOUCH_TARGET_MIN is the lower bound.
    const double size = std::max(kSoundButtonWidth * W, TOUCH_TARGET_MIN);
    const double buttonX = kPanelPadding + size / 2;
    const double buttonY = 0.2 * h;
    // Both icons share one spot and playSample shows one at a time, so the pair acts as a single
    // toggle button.
    auto play = indicatorImage(*group, button.imagePath, size, buttonX, buttonY);
    auto stop = indicatorImage(*group, button.imageStop, size, buttonX, buttonY);
    const double descLeft = buttonX + size / 2 + kPanelPadding;
    leftText(*group, button.imageDesc, kCaptionSize, descLeft, buttonY,
             usableWidth() / 2 - descLeft);
    // Without both icons the toggle cannot work, so no sample is loaded and no handler is set.
    if (!play || !stop) return group;
    stop->isVisible = false;

    // Decoded once and kept: decoding a 17 s sample on every visit of the step would stall
    // the frame that builds it. The play icon holds the sound.
    plat::Sound& sound = samples_[in.guideSoundFile];
    if (!sound) sound = platform_.get<plat::Audio>().loadSound(in.guideSoundFile);
    // The handler is stored in the play icon, so a strong pointer to that icon inside it would be
    // a cycle that keeps the icon alive for good.
    std::weak_ptr<plat::DisplayObject> playRef = play, stopRef = stop;
    // `sound = sound` stores a copy of the handle in the handler, not the reference into samples_.
    play->onTouch = [this, sound = sound, playRef, stopRef](const plat::TouchEvent& event) {
        if (event.phase == plat::TouchPhase::Ended) playSample(sound, playRef, stopRef);
        return true;
    };
    stop->onTouch = [this](const plat::TouchEvent& event) {
        if (event.phase == plat::TouchPhase::Ended) stopAudioFnc();
        return true;
    };
    return group;
}

void GuideDetails::playSample(const plat::Sound& sound,
                              const std::weak_ptr<plat::DisplayObject>& play,
                              const std::weak_ptr<plat::DisplayObject>& stop) {
    // Takes copies of the weak pointers because the end callback runs after this call has
    // returned. If the step has been closed by then, lock gives null and only the music is
    // restored.
    auto showPlay = [play, stop](bool on) {
        if (auto p = play.lock()) p->isVisible = on;
        if (auto s = stop.lock()) s->isVisible = !on;
    };
    auto& audio = platform_.get<plat::Audio>();
    text_.stopBgMusic();
    showPlay(false);
    plat::PlayOptions options;
    options.channel = GlobalData::GUIDE_SOUND_CHANNEL;
    options.onComplete = [this, showPlay](const plat::SoundEnded&) {
        text_.playBgMusic();
        showPlay(true);
    };
    const int channel = audio.play(sound, options);
    if (channel == 0) {
        // Nothing plays, so no end notice will come: undo at once.
        text_.playBgMusic();
        showPlay(true);
        return;
    }
    // Set only when playback started, so after a failed start it still holds the earlier channel,
    // or none.
    playMusic_ = channel;
}

plat::GroupPtr GuideDetails::renderDuplicate(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    if (in.guideImage.empty()) return group;
    const GuidePicture& main = in.guideImage.front();
    const double w = main.width * kScaleDuplicate;
    const double h = main.height * kScaleDuplicate;
    picture(*group, main, kScaleDuplicate, 0.0, 0.0);
    if (in.guideImage.size() > 1) {
        // Centred on the first picture's right edge, a quarter of its height up, and added later
        // so that it overlaps in front. With the first displayed 180 x 180 that is (90, -45).
        // Pictures after the second are not drawn.
        picture(*group, in.guideImage[1], kScaleDuplicate, 0.5 * w, -0.25 * h);
    }
    caption(*group, firstOr(in.guideText), kCaptionSize, 0.0, h / 2 + kCaptionGap);
    return group;
}

plat::GroupPtr GuideDetails::renderOptional(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    NewTextOptions options;
    options.text = in.guideOptional;
    options.fontSize = kSizeOptional;
    options.align = plat::TextAlign::Center;
    options.parent = group.get();
    // Made before the pictures because its width sets their gap. A text 30 wide gives a gap of 50,
    // so two pictures displayed 150 wide are centred on -100 and 100, with 10 free on each side of
    // the text.
    auto between = text_.newText(options);
    // Pictures one width apart touch: the text between them gets a gap of its own width.
    const double gap = between->width() + 2 * kPanelPadding;
    const double bottom = pictureRow(*group, in.guideImage, kScaleOptional, gap);
    // The pictures were inserted after the text and would otherwise be drawn over it.
    between->toFront();
    caption(*group, firstOr(in.guideText), kCaptionSize, 0.0, bottom + kCaptionGap);
    return group;
}

plat::GroupPtr GuideDetails::renderIndicatorOptional(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const double W = platform_.content().width;
    // Pictures one width apart touch: each gap gets room for what stands in it.
    NewTextOptions measure;
    measure.text = in.guideOptional;
    measure.fontSize = kSizeOptional;
    // One width serves all the gaps, so it takes the wider of arrow and text: at content width 480
    // the arrow is 24, and a text 30 wide gives 50.
    const double gapWidth =
        std::max(kRowArrowWidth * W, text_.newText(measure)->width()) + 2 * kPanelPadding;
    double w = 0.0, bottom = 0.0;
    const std::size_t n = in.guideImage.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GuidePicture& record = in.guideImage[i];
        // The loop below reuses the value left by the last picture, so the pictures of this row
        // need equal widths for the arrows to sit in the middle of the gaps. At 300 wide, w is 120
        // + 50 = 170.
        w = record.width * kScaleIndicatorOptional + gapWidth;
        picture(*group, record, kScaleIndicatorOptional, centred(i, n, w), 0.0);
        bottom = std::max(bottom, record.height * kScaleIndicatorOptional / 2);
    }
    // The gaps between pictures 1|2 and 2|3 hold arrows, the gap 3|4 the optional text.
    for (std::size_t gap = 0; gap + 1 < n; ++gap) {
        const double x = (centred(gap, n, w) + centred(gap + 1, n, w)) / 2.0;
        // True for each gap but the last. Four pictures 170 apart have gaps at -170, 0 and 170:
        // arrows in the first two, text in the third. With two pictures the single gap gets the
        // text.
        if (gap + 2 < n) {
            indicatorImage(*group, firstOr(in.guideIndicator), kRowArrowWidth * W, x, 0.0);
        } else {
            NewTextOptions options;
            options.text = in.guideOptional;
            options.fontSize = kSizeOptional;
            options.align = plat::TextAlign::Center;
            options.x = x;
            options.parent = group.get();
            text_.newText(options);
        }
    }
    caption(*group, firstOr(in.guideText), kSizeRowText, 0.0, bottom + kCaptionGap);
    return group;
}

plat::GroupPtr GuideDetails::renderExterior(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    pictureRow(*group, in.guideImage, kScaleExterior);
    return group;
}

plat::GroupPtr GuideDetails::renderCloset(const GuideRenderInput& in) {
    auto group = plat::Group::create();
    const double bottom = pictureRow(*group, in.guideImage, kScaleCloset);
    caption(*group, firstOr(in.guideText), kCaptionSize, 0.0, bottom + kCaptionGap);
    // Wrapped after the caption is added, so the lift counts its height too.
    return raisedByTenth(group);
}

// The one place where step fields reach the renderers: a new field that a renderer reads must be
// copied here as well. Some names change on the way: stepBg becomes guideScenariosBg, which
// selects the scenario layout, and soundImage becomes guideSound.
GuideRenderInput GuideRenderInput::fromStep(const GuideStep& step) {
    GuideRenderInput in;
    in.guideType = step.guideType;
    in.guideText = step.text;
    in.guideIndicator = step.indicatorImage;
    in.guideImage = step.image;
    in.guideCondition = step.condition;
    in.guideOptional = step.optional;
    in.guideScenariosTitle = step.scenariosTitle;
    in.guideScenariosText = step.scenariosText;
    in.guideScenariosStartText = step.scenariosStartText;
    in.guideIndex = step.guideIndex;
    in.guideSound = step.soundImage;
    in.guideScenariosBg = step.stepBg;
    in.guideSoundFile = step.soundFile;
    return in;
}

}  // namespace cpr
