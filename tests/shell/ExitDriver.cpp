// Loaded into the program itself (LD_PRELOAD) by the exit test, it stands in for the listener
// and the clock: it leaves the notice box "公告" open, lets the heartbeat come every 200 ms
// instead of every two minutes, answers "确认" on "sorry!!", and writes to the file named by
// LUMO_EXIT_REPORT what it saw, among it what the clean-up had left when the main window closed.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int HeartbeatMs = 120000;

void Report(const QString& line)
{
    static FILE* file = [] {
        const char* path = std::getenv("LUMO_EXIT_REPORT");
        return path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file)
        return;
    std::fprintf(file, "%s\n", line.toUtf8().constData());
    std::fflush(file);
}

// The audio driver SDL runs, "none" once the audio is shut.
QString AudioDriver()
{
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    using Current = const char* (*)();
    auto current = sdl ? reinterpret_cast<Current>(dlsym(sdl, "SDL_GetCurrentAudioDriver")) : nullptr;
    const char* name = current ? current() : nullptr;
    return name ? QString::fromUtf8(name) : QStringLiteral("none");
}

QDialog* ShownBox(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible() && box->windowTitle() == title)
            return box;
    return nullptr;
}

class Driver : public QObject
{
  public:
    Driver()
    {
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start(50);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_main && event->type() == QEvent::Close && !m_closeSeen) {
            m_closeSeen = true;
            int others = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                others += widget != m_main && widget->isVisible();
            Report(
                QStringLiteral("closing: heartbeat %1, audio %2, other windows %3")
                    .arg(QLatin1String(m_heartbeat && m_heartbeat->isActive() ? "running" : "stopped"), AudioDriver())
                    .arg(others));
        }
        return false;
    }

  private:
    void Poll()
    {
        if (!m_main && ShownBox(QStringLiteral("公告")))
            HurryTheHeartbeat();
        if (QDialog* box = ShownBox(QStringLiteral("sorry!!"))) {
            Report(QStringLiteral("shut-down box answered, notice %1")
                       .arg(QLatin1String(ShownBox(QStringLiteral("公告")) ? "open" : "closed")));
            for (auto* button : box->findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("确认"))
                    button->click();
        }
    }

    // The heartbeat is the one timer of two minutes, on the main window.
    void HurryTheHeartbeat()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            for (QTimer* timer : widget->findChildren<QTimer*>()) {
                if (timer->interval() != HeartbeatMs || !timer->isActive())
                    continue;
                m_heartbeat = timer;
                m_main = widget;
                widget->installEventFilter(this);
                QObject::connect(widget, &QObject::destroyed, [] { Report(QStringLiteral("main window gone")); });
                Report(QStringLiteral("notice open, audio %1").arg(AudioDriver()));
                timer->start(200);
                return;
            }
        }
    }

    QTimer m_poll;
    QPointer<QWidget> m_main;
    QPointer<QTimer> m_heartbeat;
    bool m_closeSeen = false;
};

void StartDriver()
{
    // Once the program's loop runs; never destroyed, as the program's own objects.
    QTimer::singleShot(0, [] { new Driver; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
