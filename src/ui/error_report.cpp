#include "error_report.h"

#include <QApplication>
#include <QMessageBox>

namespace tandrel::ui {

QString errorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void reportError(const QString& message)
{
    QMessageBox::critical(
        QApplication::activeWindow(), QApplication::applicationDisplayName(), errorText(message));
}

} // namespace tandrel::ui
