#include "form.h"

#include "tandrel/platform/frame_extents.h"
#include "tandrel/platform/native_placement.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace tandrel::ui {
namespace {

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool isPlain(const QKeyEvent* key)
{
    return !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

Form::Form(QWidget* parent)
    : QWidget(parent)
{
    // A focused push button is the one Enter presses, so the default button gives up its
    // look while another button has the focus, as in a dialog.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget*, QWidget* now) { showDefaultFor(now); });
}

Form::~Form()
{
    // ~QWidget still moves the focus away from a shown window, after this part of the object
    // and m_default are gone; QObject would drop the connection only after that.
    disconnect(m_focusWatch);
}

void Form::setDefaultButton(QPushButton* button)
{
    m_default = button;
    showDefaultFor(focusWidget());
}

void Form::showDefaultFor(QWidget* focus)
{
    if (m_default)
        m_default->setDefault(!qobject_cast<QPushButton*>(focus) || focus == m_default);
}

bool Form::event(QEvent* event)
{
    // A focused QPushButton presses itself on Enter whatever the modifiers, before the key could
    // reach keyPressEvent below. Polish comes once the form's controls exist and before it shows.
    if (event->type() == QEvent::Polish) {
        for (QPushButton* button : findChildren<QPushButton*>())
            button->installEventFilter(this);
        for (QGroupBox* group : findChildren<QGroupBox*>())
            group->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (qobject_cast<QPushButton*>(watched) && isEnter(key) && !isPlain(key))
            return true;
        // Where the desktop counts Enter among the keys that press a button (GNOME's, through
        // Qt's GTK theme), a group box takes it for its check box, even one without, and the
        // Enter a line edit passed on would never reach the window.
        const auto* group = qobject_cast<QGroupBox*>(watched);
        if (group && !group->isCheckable() && isEnter(key)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    // Only Enter that the focused control passed on arrives here: a line edit or the tab strip
    // passes it, a multi-line box keeps it, and a focused push button presses itself.
    if (isEnter(event) && isPlain(event) && m_default && m_default->isVisibleTo(this)
        && m_default->isEnabled()) {
        m_default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QPoint Form::centredOn(QRect desktop, QSize outer)
{
    return QPoint(
        std::max(desktop.left() + desktop.width() / 2 - outer.width() / 2, desktop.left()),
        std::max(desktop.top() + desktop.height() / 2 - outer.height() / 2, desktop.top()));
}

void Form::placeAtDesktopCentre()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    const auto centred = [desktop](QSize outer) { return centredOn(desktop, outer); };
    // Placed first, the native window is made where it will show. Without a window manager
    // nothing moves it again, and on X11 Qt would otherwise have a move to catch up with, at the
    // price of a round trip to the server, before the window's first frame.
    move(centred(frameGeometry().size()));
    // The client area is placed, whatever Qt knows of the frame by then: a move would place the
    // frame once Qt has read it, and the window would land a title bar low after a late answer.
    const auto centreFrame = [this, centred](QMargins frame) {
        if (!frame.isNull())
            setGeometry(
                QRect(centred(size().grownBy(frame)) + QPoint(frame.left(), frame.top()), size()));
        placeInScreenPixels();
    };
    // Centring the frame needs its size before the window is first shown. A window manager that
    // tells it late has the window move once, as soon as it does; where no one tells it, the
    // client area stays centred.
    if (const std::optional<QMargins> frame = platform::frameExtentsBeforeShow(this, centreFrame))
        centreFrame(*frame);
    else
        placeInScreenPixels();
}

void Form::placeInScreenPixels()
{
    // The halves are taken of the screen's own sizes: those in Qt's scaled pixels are rounded
    // twice, and Qt places the window only in steps of the scale. Qt's own place above stays
    // where the system does not say. Qt hands a widget's place to its native window only when
    // it shows it, which would undo the move below: it is handed over now.
    const auto pixels = platform::screenPixels(this);
    if (!pixels)
        return;
    if (QWindow* w = windowHandle())
        w->setGeometry(geometry());
    platform::moveFrameTo(
        this, centredOn(pixels->desktop, pixels->client.grownBy(pixels->frame)), pixels->frame);
}

} // namespace tandrel::ui
