#include "tandrel/platform/shell_open.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tandrel::platform {

void openInShell(QWidget* /*owner*/, const QString& address)
{
    if (!isOpenableAddress(address))
        return;
    // The outcome is not shown to the user, so the result is dropped.
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace tandrel::platform
