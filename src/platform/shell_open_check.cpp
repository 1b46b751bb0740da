#include "tandrel/platform/shell_open.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tandrel::platform {

// The addresses we open are built from fixed text plus, for three of them, the text of the
// version field, appended as it is. Qt does not hand the address on as we wrote it: on Linux
// QDesktopServices ends in the platform services, which start `xdg-open` with
// QUrl::toEncoded() (the FullyEncoded form) as its argument; on Windows the text goes to
// ShellExecuteW and from there into the browser's registered command line. QUrl rewrites what it
// parses: it decodes escapes of unreserved characters (%41 becomes "A", %7E becomes "~"),
// upper-cases the hex of other escapes (%2b becomes %2B), lower-cases scheme and host, encodes
// a second '#', and in tolerant mode quietly turns a space into %20. Strict mode refuses spaces,
// quotes, '<', '>', '\\', '^', '`', '{', '|', '}' and a stray '%', but still takes non-ASCII
// letters and re-encodes them.
//
// So the rule is: the address must come back byte for byte from the form that will be handed
// on, or nothing is opened. A version text with a space or a Chinese character therefore
// opens no page at all rather than a page for some other text, and no quote or space can ever
// reach a command line where it could split or end an argument. No shell sits in
// between on either system; the address is always one argument. Only http and https with a
// host are allowed, so the version text can never turn the request into opening a local file or
// some other registered handler.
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
