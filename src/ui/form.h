#pragma once

// A top-level window with a dialog's keyboard rules but none of QDialog's Escape, accept or
// reject: once a default button is named, Enter that no control took for itself presses it.
// Enter with Shift, Ctrl or Alt presses no button at all, not even a focused one.

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace tandrel::ui {

class Form : public QWidget {
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // From now on Enter presses `button`, in place of any button named before; naming the same
    // one again changes nothing.
    void setDefaultButton(QPushButton* button);

    // Where the window first appears: its frame in the middle of the whole desktop, all screens
    // together. Call it before the window is first shown.
    void placeAtDesktopCentre();

    // Where a rectangle of size `outer` goes in the middle of `desktop`: each half rounded down,
    // and never left of or above the desktop.
    static QPoint centredOn(QRect desktop, QSize outer);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showDefaultFor(QWidget* focus);
    void placeInScreenPixels();

    QPointer<QPushButton> m_default;
    QMetaObject::Connection m_focusWatch;
};

} // namespace tandrel::ui
