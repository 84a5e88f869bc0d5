/*
 * Loads images scaled to one given side, the other following from the natural aspect ratio. The
 * two public loaders only pick the side; load measures the file first and then creates the image
 * at its final size.
 */
#include "app/ui/DisplayUtility.hpp"

namespace cpr {

DisplayUtility::DisplayUtility(App& app) : platform_(app.platform()) {}

ImagePtr DisplayUtility::loadImageWithWidth(const ImageLoad& request) {
    return load(request, Side::Width);
}

ImagePtr DisplayUtility::loadImageWithHeight(const ImageLoad& request) {
    return load(request, Side::Height);
}

ImagePtr DisplayUtility::load(const ImageLoad& request, Side side) {
    if (request.path.empty()) return nullptr;
    double given = request.side.value_or(side == Side::Width ? platform_.content().width
                                                             : platform_.content().height);
    // Resource paths stay as the app names them; other directories are named in full.
    std::string path = request.baseDir == plat::Directory::Resource
                           ? request.path
                           : platform_.files().pathFor(request.path, request.baseDir).string();
    std::optional<plat::Size> natural = platform_.get<plat::ImageSizes>().naturalSize(path);
    double naturalWidth = natural ? natural->width : -1.0;
    double naturalHeight = natural ? natural->height : -1.0;
    // Also guards the divisions below against a zero side.
    if (naturalWidth <= 0.0 || naturalHeight <= 0.0) return nullptr;

    // A picture of 400 by 200 asked for at width 100 gets the height 200 * 100 / 400 = 50.
    double width = side == Side::Width ? given : naturalWidth * given / naturalHeight;
    double height = side == Side::Width ? naturalHeight * given / naturalWidth : given;
    return plat::Image::create(platform_, path, width, height, request.parent);
}

}  // namespace cpr
