#pragma once

// Link labels as assistive technology sees them.
//
// A QLabel is announced as a label, so a screen reader gives no hint that 更多免费小工具 or the
// partner's name can be followed. A label whose dynamic property `accessibleLink` is true (set in
// the form file) is presented instead with the link role, its text as the name, and a Press
// action. The label keeps Qt::NoFocus: the action is there for a screen reader's "activate", not
// for the keyboard.

namespace tandrel::ui {

// The dynamic property that marks a QLabel as a link.
inline constexpr char kAccessibleLinkProperty[] = "accessibleLink";

// Makes marked labels appear as links. Call it before the labels are created: Qt keeps the first
// interface it builds for an object, and a label's text being set already builds one while a
// screen reader is listening. Calling it again does nothing.
void installLinkLabelAccessibility();

} // namespace tandrel::ui
