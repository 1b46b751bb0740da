#include "tandrel/platform/shell_open.h"

#include <QString>
#include <QWidget>
#include <string>

// shellapi.h needs the declarations of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace tandrel::platform {

void openInShell(QWidget* owner, const QString& address)
{
    // The browser's registered command line receives this text inside quotes; the check keeps
    // quotes, spaces and other schemes out so the address stays one argument for a web page.
    if (!isOpenableAddress(address))
        return;

    const HWND window = owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr;
    const std::wstring wide = address.toStdWString();
    // The outcome is not shown to the user, so the result is dropped.
    ShellExecuteW(window, nullptr, wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace tandrel::platform
