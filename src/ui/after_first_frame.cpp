#include "after_first_frame.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

namespace tandrel::ui {

AfterFirstFrame::AfterFirstFrame(QWidget* window, std::function<void()> job)
    : QObject(window)
    , m_window(window)
    , m_job(std::move(job))
{
    // Application-wide, so that input for any control, and input arriving in the same batch of
    // window-system events as the first paint, still finds the work done.
    qApp->installEventFilter(this);
}

void AfterFirstFrame::run()
{
    if (!m_job)
        return;
    qApp->removeEventFilter(this);
    // Cleared first: the job may send events of its own.
    const auto job = std::exchange(m_job, nullptr);
    job();
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->isInputEvent() || event->type() == QEvent::InputMethod) {
        run();
    } else if (watched == m_window && event->type() == QEvent::Paint && !m_queued) {
        // The window paints itself first, then its controls, and sends the frame out at the end
        // of the same event; a queued call runs once that is done.
        m_queued = true;
        QMetaObject::invokeMethod(this, &AfterFirstFrame::run, Qt::QueuedConnection);
    }
    return false;
}

} // namespace tandrel::ui
