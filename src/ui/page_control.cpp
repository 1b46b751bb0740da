#include "page_control.h"

#include <QEvent>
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

// Keeps a page's controls out of reach while the page is not showing. Qt's setFocus() takes a
// hidden control as readily as a shown one, and so does a screen reader's or UI Automation's
// focus call, which ends in it; neither takes a disabled one. Enabled as the page is shown,
// before Qt looks on it for a control to give the focus to.
class ReachableWhileShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* page = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show)
            page->setEnabled(true);
        // The window's own hiding, when it is minimised or closed, hides every page with it, but
        // leaves the one in front showing within the window.
        else if (event->type() == QEvent::Hide && page->isHidden())
            page->setEnabled(false);
        return false;
    }
};

} // namespace

void installPageFocusRules(QTabWidget* pages)
{
    auto* reach = new ReachableWhileShown(pages);
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* const page = pages->widget(i);
        page->installEventFilter(reach);
        page->setEnabled(i == pages->currentIndex());
    }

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
