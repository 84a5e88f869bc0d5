// What the platform itself shows above the app in every window, as draw commands: the busy
// indicator and the alert card, both drawn from their services' state, so that every
// renderer and a screenshot show them alike.
#pragma once

#include "platform/core/DrawList.hpp"

namespace plat {

class AlertCard;
class Platform;
class Text;

// A text hanging in a group drawn with transform `parent` at opacity `alpha`.
void addText(DrawList& list, const Text& text, const Affine& parent, double alpha);

// A ring of dots, the brightest going round once a second, while the indicator shows.
void addBusyIndicator(DrawList& list, Platform& platform, const Affine& content);

// The open alert's card on a dimmed screen, while an alert is open.
void addAlertCard(DrawList& list, AlertCard& card, Platform& platform, const Affine& content);

}  // namespace plat
