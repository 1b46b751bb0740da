// Draws the window in every state the skin has a look for and writes each as a PNG, so that two
// builds, two scale factors or two desktop palettes can be compared pixel for pixel.
//   look_gallery OUTDIR
// Runs on whatever platform Qt is given (offscreen, xcb); QT_SCALE_FACTOR scales it as usual.

#include "Unit1.h"
#include "application.h"
#include "form_controls.h"
#include "tandrel/build_info.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

class Gallery {
public:
    explicit Gallery(QString dir)
        : m_dir(std::move(dir))
    {
    }

    // Repaints and waits long enough for any deferred work (the boxes' fill after the first
    // frame, a hover's repaint) to have run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
    }

    void shoot(QWidget* widget, const char* name)
    {
        settle();
        const QString path = m_dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png");
        if (!widget->grab().toImage().save(path)) {
            std::fprintf(stderr, "look_gallery: cannot write %s\n", qPrintable(path));
            m_failed = true;
        }
    }

    bool failed() const { return m_failed; }

private:
    QString m_dir;
    bool m_failed = false;
};

template <class T> T* get(QWidget* form, const char* name)
{
    return tandrel::test::control<T>(form, name);
}

// Every control's class, name and place in its window, and the places of the tabs, so that two
// builds can be compared for layout as well as for pixels.
void writeGeometry(const QString& path, QWidget* window)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    const auto print = [&out](const char* what, const QString& name, QRect r) {
        out << what << ' ' << name << ' ' << r.x() << ',' << r.y() << ' ' << r.width() << 'x'
            << r.height() << '\n';
    };
    print(window->metaObject()->className(), window->objectName(), window->geometry());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        print(w->metaObject()->className(), w->objectName(),
            QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                print("tab", tabs->tabText(i), tabs->tabRect(i));
        }
    }
}

void hover(QWidget* widget, QPoint at)
{
    const bool inside = widget->rect().contains(at);
    QTest::mouseMove(widget, at);
    // On X11 the pointer's move comes back from the server as enter and leave events whenever
    // the server sends them: one that arrived after the state was set by hand would bring the
    // hover back into the next shot. Wait for them; where none come (no real pointer), set it.
    if (!QTest::qWaitFor([&] { return widget->underMouse() == inside; }, 1000))
        widget->setAttribute(Qt::WA_UnderMouse, inside);
    widget->update();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: look_gallery OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    tandrel::Application app(qtArgc, argv);
    // A caret that blinks is drawn or not depending on how long the shots before took, which a
    // busy machine stretches past the half period: it stays drawn.
    QApplication::setCursorFlashTime(0);
    QDir().mkpath(dir);
    Gallery g(dir);

    // The colours the desktop asked for, before the window exists, so that a caller can tell
    // that the palette it chose really reached the program.
    QFile desktop(dir + QStringLiteral("/desktop-palette.txt"));
    if (desktop.open(QIODevice::WriteOnly)) {
        const QPalette p = QApplication::palette();
        for (auto role : { QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text })
            desktop.write(p.color(role).name().toLatin1() + '\n');
    }

    auto form = std::make_unique<TForm1>([](QWidget*, const QString&) {}, nullptr);
    TForm1* w = form.get();
    w->move(40, 40);
    w->show();
    // With no window manager to give it the keyboard, the window takes it itself.
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w)) {
        std::fprintf(stderr, "look_gallery: the window did not become active\n");
        return 1;
    }
    auto* pages = get<QTabWidget>(w, "PageControl1");
    auto* key = get<QLineEdit>(w, "Edit_SearchKey");
    auto* results = get<QPlainTextEdit>(w, "Memo_show");

    g.shoot(w, "window-start");
    writeGeometry(dir + QStringLiteral("/geometry.txt"), w);

    // The keyboard's way to a query: Tab to the key box, the key, Enter.
    QTest::keyClick(w, Qt::Key_Tab);
    key->insert(QStringLiteral("苹果"));
    QTest::keyClick(key, Qt::Key_Return);
    g.shoot(w, "window-results");

    key->selectAll();
    g.shoot(w, "edit-selection");
    QTest::keyClick(key, Qt::Key_End);

    results->setFocus(Qt::TabFocusReason);
    QTextCursor cursor = results->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    results->setTextCursor(cursor);
    g.shoot(w, "memo-selection");
    QScrollBar* bar = results->verticalScrollBar();
    hover(bar, QPoint(bar->width() / 2, 6));
    g.shoot(w, "scrollbar-hover");
    hover(bar, QPoint(-20, -20));

    struct ButtonState {
        const char* button;
        const char* name;
        void (*set)(QPushButton*, bool);
    };
    const ButtonState buttons[] = {
        { "Button2", "button-hover",
            [](QPushButton* b, bool on) { hover(b, on ? QPoint(5, 5) : QPoint(-20, -20)); } },
        { "Button2", "button-pressed", [](QPushButton* b, bool on) { b->setDown(on); } },
        { "Button3", "button-focus",
            [](QPushButton* b, bool on) {
                if (on)
                    b->setFocus(Qt::TabFocusReason);
            } },
        { "Button4", "button-disabled", [](QPushButton* b, bool on) { b->setEnabled(!on); } },
    };
    for (const auto& s : buttons) {
        auto* b = get<QPushButton>(w, s.button);
        s.set(b, true);
        g.shoot(w, s.name);
        s.set(b, false);
    }

    // The key box and Edit_Softver, the frameless field, with text selected in the second.
    auto* version = get<QLineEdit>(w, "Edit_Softver");
    version->setFocus(Qt::TabFocusReason);
    version->selectAll();
    g.shoot(w, "field-selection");
    version->deselect();

    // The tab strip with the keyboard's focus, then the other pages.
    pages->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    g.shoot(w, "window-notes-tabfocus");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    g.shoot(w, "window-about-tabfocus");
    QTabBar* tabs = pages->tabBar();
    hover(tabs, tabs->tabRect(0).center());
    g.shoot(w, "tab-hover");
    hover(tabs, QPoint(-20, -20));

    // Message boxes are created later and without the window's font; they are skinned all the same.
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(tandrel::kProductName),
        QStringLiteral("出错了."), QMessageBox::Ok, w);
    box.show();
    if (QTest::qWaitForWindowExposed(&box)) {
        g.shoot(&box, "messagebox");
        writeGeometry(dir + QStringLiteral("/geometry-messagebox.txt"), &box);
    }
    box.hide();

    // The key box's context menu, with an entry that can be chosen under the pointer.
    pages->setCurrentIndex(0);
    key->setText(QStringLiteral("苹果"));
    key->selectAll();
    std::unique_ptr<QMenu> menu(key->createStandardContextMenu());
    menu->popup(w->mapToGlobal(QPoint(150, 100)));
    if (QTest::qWaitForWindowExposed(menu.get())) {
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && !action->isSeparator()) {
                menu->setActiveAction(action);
                break;
            }
        }
        g.shoot(menu.get(), "context-menu");
    }
    menu->hide();

    return g.failed() ? 1 : 0;
}
