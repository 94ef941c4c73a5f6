#include "common/WindowTimers.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include <QTimer>
#include <QWidget>

#include "common/Threads.h"
#include "common/UiThread.h"

namespace {

using TimerKey = std::pair<WindowHandle, std::string>;

// The timers by window and name. Entries are made and removed on the UI thread only; the lock
// lets other threads ask whether a timer runs.
struct TimerEntry
{
    QTimer* timer = nullptr;
    int periodMs = 0;
};

struct TimerRegistry
{
    std::mutex lock;
    std::map<TimerKey, TimerEntry> timers;
    // Every start and stop takes a ticket when it is called; a start posted from a worker runs
    // only when no later call on its timer came in meanwhile (a stop must cancel it).
    std::map<TimerKey, std::uint64_t> latestCall;
    std::uint64_t lastTicket = 0;
};

std::atomic<bool> StartsRefused{false};

TimerRegistry& Timers()
{
    static auto* registry = new TimerRegistry; // never destroyed: timers may be touched during exit
    return *registry;
}

std::uint64_t TakeTicket(const TimerKey& key)
{
    auto& r = Timers();
    std::lock_guard guard(r.lock);
    return r.latestCall[key] = ++r.lastTicket;
}

bool IsLatestCall(const TimerKey& key, std::uint64_t ticket)
{
    auto& r = Timers();
    std::lock_guard guard(r.lock);
    return r.latestCall[key] == ticket;
}

QTimer* FindTimer(const TimerKey& key)
{
    auto& r = Timers();
    std::lock_guard guard(r.lock);
    auto it = r.timers.find(key);
    return it == r.timers.end() ? nullptr : it->second.timer;
}

void StartOnUiThread(const TimerKey& key, int periodMs, std::function<void()> procedure)
{
    QWidget* widget = WidgetOfHandle(key.first);
    if (!widget || StartsRefused)
        return;
    QTimer* timer = FindTimer(key);
    if (timer) {
        timer->disconnect(); // the new procedure replaces the old one
    } else {
        timer = new QTimer(widget);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QObject::destroyed, [key, timer] {
            auto& reg = Timers();
            std::lock_guard guard(reg.lock);
            auto it = reg.timers.find(key);
            if (it != reg.timers.end() && it->second.timer == timer)
                reg.timers.erase(it);
        });
    }
    {
        auto& r = Timers();
        std::lock_guard guard(r.lock);
        r.timers[key] = TimerEntry{timer, periodMs};
    }
    QObject::connect(timer, &QTimer::timeout, timer, std::move(procedure));
    timer->start(std::max(periodMs, 0));
}

void StopOnUiThread(const TimerKey& key)
{
    QTimer* timer = nullptr;
    {
        auto& r = Timers();
        std::lock_guard guard(r.lock);
        auto it = r.timers.find(key);
        if (it == r.timers.end())
            return;
        timer = it->second.timer;
        r.timers.erase(it);
    }
    timer->stop();
    timer->disconnect();
    // Later, not now: the stop may come from the timer's own procedure.
    timer->deleteLater();
}

} // namespace

bool SetWindowTimer(WindowHandle window, const std::string& name, int periodMs, std::function<void()> procedure)
{
    // A stopped worker starts nothing more.
    if (!IsWindow(window) || !procedure || WorkerStopped() || StartsRefused)
        return false;
    TimerKey key{window, name};
    const std::uint64_t ticket = TakeTicket(key);
    if (IsUiThread())
        StartOnUiThread(key, periodMs, std::move(procedure));
    else
        PostToUiThread([key, ticket, periodMs, procedure = std::move(procedure)]() mutable {
            if (IsLatestCall(key, ticket))
                StartOnUiThread(key, periodMs, std::move(procedure));
        });
    return true;
}

bool StopWindowTimer(WindowHandle window, const std::string& name)
{
    if (!IsWindow(window))
        return false;
    TimerKey key{window, name};
    const bool running = FindTimer(key) != nullptr;
    TakeTicket(key);
    if (IsUiThread())
        StopOnUiThread(key);
    else
        PostToUiThread([key] { StopOnUiThread(key); });
    return running;
}

bool WindowTimerRunning(WindowHandle window, const std::string& name)
{
    return IsWindow(window) && FindTimer({window, name}) != nullptr;
}

int WindowTimerPeriod(WindowHandle window, const std::string& name)
{
    if (!IsWindow(window))
        return 0;
    auto& r = Timers();
    std::lock_guard guard(r.lock);
    auto it = r.timers.find({window, name});
    return it == r.timers.end() ? 0 : it->second.periodMs;
}

void RefuseWindowTimerStarts()
{
    StartsRefused = true;
}
