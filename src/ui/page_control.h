#pragma once

// Where the keyboard focus goes when the page control shows another page.
//
// Qt gives the focus back to whichever control last had it on the new page; a page control that
// a keyboard user can predict selects the page's first control instead, so Ctrl+Tab onto the
// query page always lands in the key box. A page switched from the tab strip, by the arrow keys
// or a click on a tab, leaves the focus on the tab strip. The controls of a page that is not
// showing take the focus by no means at all, and keep what they hold.

class QTabWidget;

namespace tandrel::ui {

// Gives `pages` these rules. Call it once, after its pages and their controls exist.
void installPageFocusRules(QTabWidget* pages);

} // namespace tandrel::ui
