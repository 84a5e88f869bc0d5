/*
 * Gives a container its own box from the stated width and height, and hands new ones to the shared
 * placement helper with parent and position.
 */
#include "platform/display/Container.hpp"

#include "platform/display/Placement.hpp"

namespace plat {

Container::Container(double width, double height) : Group(DisplayKind::Container) {
    setSize(width, height);
}

std::shared_ptr<Container> Container::create(Group* parent, double x, double y, double width,
                                             double height) {
    return detail::placed(std::make_shared<Container>(width, height), parent, x, y);
}

}  // namespace plat
