#pragma once

// Text fields as assistive technology reaches them.
//
// Qt lets a screen reader set, insert and delete the text of any line edit, read-only or not,
// and lists every child control in the accessibility tree, one that is never shown included. So
// a screen-reader client could change the version field, which the user cannot, and could reach
// and rewrite the hidden calorie table. Here:
// - a line edit refuses every editing call while it is read-only; its text can still be read,
//   selected and copied;
// - a control whose dynamic property `accessibleHidden` is true (set in the form file), and all
//   that it holds, is left out of the tree and answers no call at all;
// - the page control, which hands the focus to its tab strip, is not offered as focusable
//   itself: a screen reader would find a focusable element there with no name.

namespace tandrel::ui {

inline constexpr char kAccessibleHiddenProperty[] = "accessibleHidden";

// Call it before the controls are created, for the reason given in link_label_accessibility.h.
// Calling it again does nothing.
void installFieldAccessibility();

} // namespace tandrel::ui
