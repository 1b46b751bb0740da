#pragma once

// Work a window's first frame need not wait for. It runs in the event-loop turn after the window
// first paints, or sooner, when something could look at its result before then: at the first
// input event of the application, or when run() is called.

#include <QObject>
#include <functional>

class QWidget;

namespace tandrel::ui {

class AfterFirstFrame : public QObject {
public:
    // Owned by `window`; the job runs at most once.
    AfterFirstFrame(QWidget* window, std::function<void()> job);

    // Runs the job now, unless it has run already.
    void run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<void()> m_job;
    bool m_queued = false;
};

} // namespace tandrel::ui
