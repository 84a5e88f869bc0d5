#include "app/ui/DisplayUtility.hpp"

namespace cpr {

DisplayUtility::DisplayUtility(App& app) : platform_(app.platform()) {}

ImagePtr DisplayUtility::loadImageWithWidth(const std::vector<ImageArg>& args) {
    return load(args, Side::Width);
}

ImagePtr DisplayUtility::loadImageWithHeight(const std::vector<ImageArg>& args) {
    return load(args, Side::Height);
}

ImagePtr DisplayUtility::load(const std::vector<ImageArg>& args, Side side) {
    using Kind = ImageArg::Kind;
    auto at = [&](std::size_t i) { return i < args.size() ? args[i] : ImageArg(); };
    std::size_t cursor = 0;
    plat::Group* parent = nullptr;
    if (at(cursor).kind() == Kind::Parent) parent = at(cursor++).group();
    ImageArg pathArg = at(cursor++);
    if (pathArg.kind() != Kind::Text) return nullptr;

    double given = side == Side::Width ? platform_.content().width : platform_.content().height;
    plat::Directory dir = plat::Directory::Resource;
    ImageArg next = at(cursor);
    if (next.kind() == Kind::Number) {
        given = next.number();
    } else if (next.kind() != Kind::Absent) {
        if (next.kind() == Kind::Directory) dir = next.directory();
        if (at(cursor + 1).kind() == Kind::Number) given = at(cursor + 1).number();
    }

    // Resource paths stay as the app names them; other directories are named in full.
    std::string path = dir == plat::Directory::Resource
                           ? pathArg.text()
                           : platform_.files().pathFor(pathArg.text(), dir).string();
    std::optional<plat::Size> natural = platform_.get<plat::ImageSizes>().naturalSize(path);
    double naturalWidth = natural ? natural->width : -1.0;
    double naturalHeight = natural ? natural->height : -1.0;
    if (naturalWidth <= 0.0 || naturalHeight <= 0.0) return nullptr;

    double width = side == Side::Width ? given : naturalWidth * given / naturalHeight;
    double height = side == Side::Width ? naturalHeight * given / naturalWidth : given;
    return plat::Image::create(platform_, path, width, height, parent);
}

}  // namespace cpr
