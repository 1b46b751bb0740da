#pragma once

// Handing a web address to the user's default browser.

class QString;
class QWidget;

namespace tandrel::platform {

// True when `address` is an http or https address that reaches the browser exactly as written:
// parsing it and writing it back out changes no character. Anything else (a space or a non-ASCII
// character typed into a field that ends up in the address, another scheme, a lower-case escape
// that Qt would rewrite) is refused rather than repaired. Opens nothing.
bool isOpenableAddress(const QString& address);

// Asks the system to open `address` with its default handler when isOpenableAddress() accepts
// it, and does nothing otherwise. Whether a browser actually comes up is not reported; nothing is
// shown either way. `owner` is the window the request comes from; it may be null.
void openInShell(QWidget* owner, const QString& address);

} // namespace tandrel::platform
