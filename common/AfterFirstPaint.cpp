#include "common/AfterFirstPaint.h"

#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "common/Threads.h"
#include "common/UiThread.h"

namespace {

// A window that never paints (minimised or on another desktop before it opens, destroyed)
// holds the workers no longer than this.
constexpr int LongestHoldMs = 2000;

// The held procedures, in their order; touched on the UI thread only.
struct Hold
{
    bool holding = false;
    std::vector<std::function<void()>> procedures;
};

Hold& TheHold()
{
    static auto* hold = new Hold;
    return *hold;
}

void ReleaseHold()
{
    Hold& hold = TheHold();
    if (!hold.holding)
        return;
    hold.holding = false;
    // A procedure that queues another runs it at once now, after the ones before it.
    const std::vector<std::function<void()>> procedures = std::exchange(hold.procedures, {});
    for (const auto& procedure : procedures)
        procedure();
}

// Sees the window's first paint: the paint is handled and put on the screen in this turn of
// the event loop, the release comes two turns later.
class FirstPaintWatch : public QObject
{
  public:
    explicit FirstPaintWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            watched->removeEventFilter(this);
            PostToUiThread([] { PostToUiThread(ReleaseHold); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void HoldUntilFirstPaint(WindowHandle window)
{
    QWidget* widget = WidgetOfHandle(window);
    if (!widget || !QCoreApplication::instance())
        return;
    TheHold().holding = true;
    new FirstPaintWatch(widget);
    QTimer::singleShot(LongestHoldMs, QCoreApplication::instance(), ReleaseHold);
}

void AfterFirstPaint(std::function<void()> procedure)
{
    Hold& hold = TheHold();
    if (hold.holding && IsUiThread())
        hold.procedures.push_back(std::move(procedure));
    else
        procedure();
}

void StartThreadAfterFirstPaint(void (*routine)())
{
    AfterFirstPaint([routine] { StartThread(routine); });
}
