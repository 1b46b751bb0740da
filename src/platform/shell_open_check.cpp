#include "tandrel/platform/shell_open.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tandrel::platform {

// Qt rewrites what it parses (it decodes unreserved escapes, upper-cases hex, lower-cases scheme
// and host, encodes a second '#'), so an address is opened only when it comes back byte for byte
// from the encoded form xdg-open or ShellExecuteW is handed, and only over http or https with a
// host: the version text can change no other page, split no argument and open no file.
bool isOpenableAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;

    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https")
        return false;
    if (url.host().isEmpty())
        return false;

    // Compared as UTF-16, so a non-Latin-1 character in the input cannot be folded into a '?'
    // that happens to match.
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)) == address;
}

} // namespace tandrel::platform
