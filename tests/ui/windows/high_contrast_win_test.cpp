// The window following Windows' high-contrast switch through Qt's real Windows platform plugin,
// as a GoogleTest program of its own: CI builds it with MinGW against the Windows Qt and runs it
// under Wine.
//
// Wine cannot switch high contrast on (SPI_SETHIGHCONTRAST fails there), so the skin asks a
// stand-in for the switch, and the check tells the windows what Windows tells them when the user
// moves it: WM_SETTINGCHANGE for SPI_SETHIGHCONTRAST, broadcast to every top-level window, which
// only the skin's own filter hears, since Qt passes it on to no one. A new link colour set with
// SetSysColors arrives as Windows sends it, WM_SYSCOLORCHANGE, which Qt turns into its theme
// change.
//
// The steps follow one another on one window, so they are one test. The application is made by
// the test, not by main(), so that listing the tests needs no display.

#include "Unit1.h"
#include "application.h"
#include "skin.h"
#include "skin_style.h"
#include "tandrel/build_info.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

bool highContrast = false;

// Runs the event loop until `done` holds, for at most 10 s.
bool waitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        Sleep(10);
    }
    return true;
}

// What Windows sends every top-level window, of every program, when the user switches high
// contrast on or off.
void switchHighContrast(bool on)
{
    highContrast = on;
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(
        HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0, SMTO_ABORTIFHUNG, 5000, &answer);
}

QColor colourOf(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

QColor fromColorRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

bool skinned() { return dynamic_cast<tandrel::ui::SkinStyle*>(QApplication::style()); }

// Whether `box`'s buttons show the skin's line at the middle of their left edge.
bool drawnInSkin(const QMessageBox& box)
{
    const auto buttons = box.findChildren<QPushButton*>();
    return !buttons.isEmpty() && std::all_of(buttons.begin(), buttons.end(), [](QPushButton* b) {
        const QImage look = b->grab().toImage();
        const QColor edge = look.pixelColor(0, look.height() / 2);
        return edge == QColor(0x9aa7b6) || edge == QColor(0x3b78c3);
    });
}

class StyleChanges : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

TEST(HighContrastWin, SkinStepsAsideAndComesBackWhileShown)
{
    int argc = 1;
    char name[] = "high_contrast_win_test";
    char* argv[] = { name, nullptr };
    tandrel::Application app(argc, argv);
    tandrel::ui::SkinData::setHighContrastQuery([] { return highContrast; });
    TForm1 form([](QWidget*, const QString&) {}, nullptr);
    form.show();
    QMessageBox box(
        QMessageBox::Critical, QString::fromLatin1(tandrel::kProductName), QStringLiteral("x"));
    box.show();
    ASSERT_TRUE(waitFor([&] {
        return form.windowHandle() && form.windowHandle()->isExposed() && box.windowHandle()
            && box.windowHandle()->isExposed();
    })) << "the window and a message box are shown";
    auto* more = form.findChild<QLabel*>(QStringLiteral("Label5"));
    auto* partner = form.findChild<QLabel*>(QStringLiteral("Label6"));
    ASSERT_TRUE(more && partner);
    StyleChanges changes;
    more->installEventFilter(&changes);
    EXPECT_TRUE(
        skinned() && colourOf(more) == QColor(Qt::magenta) && colourOf(partner) == QColor(Qt::blue))
        << "at the start, the skin draws and the links are magenta and blue";
    EXPECT_TRUE(drawnInSkin(box)) << "the message box is drawn in the skin";

    switchHighContrast(true);
    EXPECT_TRUE(waitFor([] { return !skinned(); }))
        << "high contrast on (WM_SETTINGCHANGE): the skin steps aside for the platform's style";
    EXPECT_FALSE(drawnInSkin(box)) << "the message box is drawn by the platform";
    const QColor hotlight = fromColorRef(GetSysColor(COLOR_HOTLIGHT));
    EXPECT_TRUE(waitFor([&] {
        return colourOf(more) == hotlight && colourOf(partner) == hotlight;
    })) << "the links take the system's link colour (COLOR_HOTLIGHT)";

    // A colour of its own, unlike the one before, so that the links visibly follow it.
    const QColor yellow(0xff, 0xff, 0x00), cyan(0x00, 0xff, 0xff);
    const QColor scheme = hotlight == yellow ? cyan : yellow;
    const INT element = COLOR_HOTLIGHT;
    const COLORREF before = GetSysColor(COLOR_HOTLIGHT);
    const COLORREF wanted = RGB(scheme.red(), scheme.green(), scheme.blue());
    EXPECT_TRUE(SetSysColors(1, &element, &wanted)) << "SetSysColors changes the link colour";
    EXPECT_TRUE(waitFor([&] { return colourOf(more) == scheme && colourOf(partner) == scheme; }))
        << "a new link colour while high contrast is on (WM_SYSCOLORCHANGE): the links follow it";
    SetSysColors(1, &element, &before);

    switchHighContrast(false);
    EXPECT_TRUE(waitFor([] { return skinned(); }))
        << "high contrast off (WM_SETTINGCHANGE): the skin comes back";
    EXPECT_TRUE(waitFor([&] {
        return colourOf(more) == QColor(Qt::magenta) && colourOf(partner) == QColor(Qt::blue);
    })) << "the links are magenta and blue again";
    EXPECT_TRUE(drawnInSkin(box)) << "the message box is drawn in the skin again";
    EXPECT_EQ(changes.count, 2) << "each switch restyled the controls once";
}

} // namespace
