#include "application.h"

#include "error_report.h"
#include "tandrel/build_info.h"

namespace tandrel {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(kProductName));
    setApplicationDisplayName(QString::fromLatin1(kProductName));
    setDesktopFileName(QString::fromLatin1(kAppId));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    ui::guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tandrel
