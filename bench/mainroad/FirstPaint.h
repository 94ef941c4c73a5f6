#pragma once

#include <cstdio>
#include <ctime>
#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

// Milliseconds on the monotonic clock: the same clock in every process of the machine, so a
// parent can time a child from its launch to a line the child prints.
inline double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Prints "shown=<MonotonicMs>" once the first window of that title has been painted (on a real
// X server that is after it was mapped and exposed), then calls done.
class FirstPaintReport : public QObject
{
  public:
    FirstPaintReport(QString title, std::function<void()> done) : m_title(std::move(title)), m_done(std::move(done))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_seen && event->type() == QEvent::Paint && widget && widget->isWindow() &&
            widget->windowTitle() == m_title) {
            m_seen = true;
            // After this paint has been handled and put on the screen.
            QTimer::singleShot(0, this, [this] {
                std::printf("shown=%.3f\n", MonotonicMs());
                std::fflush(stdout);
                m_done();
            });
        }
        return false;
    }

  private:
    QString m_title;
    std::function<void()> m_done;
    bool m_seen = false;
};
