#pragma once

// The window's controls found by their object names, the names the form gives them.

#include <QString>
#include <QWidget>

namespace tandrel::test {

template <class T> T* control(const QWidget* form, const char* name)
{
    auto* w = form->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace tandrel::test
