#pragma once

#include <QApplication>

namespace tandrel {

// The application object. A handler's error that got past the handler itself still ends in a
// message box here instead of ending the program; one box at a time (see reportError), since an
// error raised while painting comes back with every paint.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tandrel
