#pragma once

#include <QApplication>

namespace tandrel {

// The application object. A handler's error that got past the handler itself still ends in a
// message box here instead of ending the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tandrel
