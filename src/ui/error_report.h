#pragma once

// What the user sees when a handler fails: a critical message box titled with the application's
// title, and the program goes on.

#include <QString>

namespace tandrel::ui {

// The message as shown: "." is added when the last character's code is above that of ".".
QString errorText(const QString& message);

// Shows `message` in that box. While a box is open, a further error opens none: the first goes
// to the log, and the next one after the box is closed opens a box again.
void reportError(const QString& message);

// Runs `handler` and reports anything it throws, so that a failed handler never ends the
// program or leaves Qt's own frames half unwound.
template <class F> void guarded(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QStringLiteral("未知错误"));
    }
}

} // namespace tandrel::ui
