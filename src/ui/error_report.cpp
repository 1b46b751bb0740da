#include "error_report.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QScopeGuard>
#include <utility>

namespace tandrel::ui {

QString errorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void reportError(const QString& message)
{
    // One box at a time. The box runs an event loop of its own, in which a control that fails on
    // every paint fails again each time the window behind the box is painted; a box for each of
    // those would open inside the one before, without end.
    static bool boxOpen = false;
    static bool furtherErrorLogged = false;
    if (boxOpen) {
        if (!std::exchange(furtherErrorLogged, true))
            qWarning().noquote() << "An error while the error box is open is not shown:"
                                 << errorText(message)
                                 << "Further ones go unreported until the box is closed.";
        return;
    }
    boxOpen = true;
    furtherErrorLogged = false;
    const auto closed = qScopeGuard([] { boxOpen = false; });
    QMessageBox::critical(
        QApplication::activeWindow(), QApplication::applicationDisplayName(), errorText(message));
}

} // namespace tandrel::ui
