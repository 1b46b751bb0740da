#include "page_control.h"

#include <QTabBar>
#include <QTabWidget>

namespace tandrel::ui {
namespace {

// The page's first control in tab order that can take the focus now, or the tab strip when the
// page has none (a page of labels only).
QWidget* firstControlOf(QWidget* page, QTabBar* tabs)
{
    for (QWidget* w = tabs->nextInFocusChain(); w != tabs; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
            && w->isVisible() && w->isEnabled())
            return w;
    }
    return tabs;
}

} // namespace

void installPageFocusRules(QTabWidget* pages)
{
    QTabBar* const tabs = pages->tabBar();
    // A click on a tab takes the focus to the tab strip, as the arrow keys keep it there.
    tabs->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(pages, &QTabWidget::currentChanged, pages, [pages, tabs](int) {
        // By now Qt has moved the focus onto the new page if, and only if, it was on the page
        // that was left; otherwise it is on the tab strip or outside the pages and stays there.
        QWidget* const page = pages->currentWidget();
        QWidget* const focus = pages->window()->focusWidget();
        if (page && focus && (focus == page || page->isAncestorOf(focus)))
            firstControlOf(page, tabs)->setFocus(Qt::TabFocusReason);
    });
}

} // namespace tandrel::ui
