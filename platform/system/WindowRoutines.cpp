/*
 * Show, hide, raise and query routines over window handles that can be called from any thread.
 * Effects go through ApplyToWindow: they run at once on the UI thread or are queued to it without
 * waiting. Queries go through QueryWindow, which blocks until the UI thread answers. Both look the
 * handle up again when they run, so a window destroyed in between is skipped, and text results are
 * converted to GBK.
 */
#include "platform/system/WindowRoutines.h"

#include <functional>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#include "platform/system/Iconv.h"

namespace {

constexpr int MaxWindowTextUnits = 255; // the 256-unit buffer of the window text, less its terminator

// Without an application object no thread counts as the UI thread.
bool OnUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs the effect on the window's widget on the UI thread; the handle is looked up there, so a
// window destroyed meanwhile is simply skipped.
void ApplyToWindow(WindowHandle window, std::function<void(QWidget*)> effect)
{
    if (OnUiThread()) {
        if (QWidget* widget = WidgetOfHandle(window))
            effect(widget);
        return;
    }
    // With no application object, an effect asked for off the UI thread is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [window, effect = std::move(effect)] {
                if (QWidget* widget = WidgetOfHandle(window))
                    effect(widget);
            },
            Qt::QueuedConnection);
}

template <class T> T QueryWindow(WindowHandle window, std::function<T(QWidget*)> query, T none)
{
    T result = none;
    auto ask = [&] {
        if (QWidget* widget = WidgetOfHandle(window))
            result = query(widget);
    };
    if (OnUiThread())
        ask();
    else if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, ask, Qt::BlockingQueuedConnection);
    return result;
}

void SetStaysOnTop(QWidget* widget, bool on)
{
    if (widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return; // changing the flags re-creates the native window: only when it changes
    const bool wasVisible = widget->isVisible();
    // setWindowFlag hides a visible window, so it is shown again only if it was showing before.
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible)
        widget->show();
}

std::string QStringToGbk(const QString& text)
{
    // The cut counts UTF-16 code units, and the byte length passed on is twice that count.
    const QString cut = text.left(MaxWindowTextUnits);
    return ConvertEncoding(
        std::string_view(reinterpret_cast<const char*>(cut.utf16()), static_cast<size_t>(cut.size()) * 2),
        Encoding::Utf16Le, Encoding::Gbk);
}

} // namespace

void RaiseAndActivate(QWidget* widget)
{
    widget->raise();
    if (!widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        widget->activateWindow();
}

bool SetWindowVisible(WindowHandle window, bool visible, bool apply)
{
    if (!IsWindow(window))
        return false;
    if (apply) {
        ApplyToWindow(window, [visible](QWidget* widget) { widget->setVisible(visible); });
        // Off the UI thread the change is only queued, so the requested state is returned without
        // waiting. On the UI thread, or when apply is false, the actual visibility is queried.
        if (!OnUiThread())
            return visible;
    }
    return QueryWindow<bool>(
        window, [](QWidget* widget) { return widget->isVisible(); }, false);
}

void SetWindowTopmost(WindowHandle window, bool on)
{
    ApplyToWindow(window, [on](QWidget* widget) {
        SetStaysOnTop(widget, on);
        if (on)
            RaiseAndActivate(widget);
    });
}

void RestoreAndRaiseWindow(WindowHandle window, bool topmost)
{
    ApplyToWindow(window, [topmost](QWidget* widget) {
        if (widget->isMinimized())
            widget->showNormal();
        else
            widget->show();
        SetStaysOnTop(widget, topmost);
        RaiseAndActivate(widget);
    });
}

long long WindowProcessId(WindowHandle window)
{
    // Every registered window belongs to this process, so a live handle always gives its own
    // process id.
    return IsWindow(window) ? static_cast<long long>(::getpid()) : 0;
}

std::string GetWindowTextAnsi(WindowHandle window)
{
    const QString title = QueryWindow<QString>(window, [](QWidget* widget) { return widget->windowTitle(); }, {});
    return QStringToGbk(title);
}

std::string GetWindowClassAnsi(WindowHandle window)
{
    const QString name = QueryWindow<QString>(
        window, [](QWidget* widget) { return QString::fromLatin1(widget->metaObject()->className()); }, {});
    return QStringToGbk(name);
}

std::string WideBytesToAnsi(std::string_view utf16, int codePage)
{
    // Only code pages 936 and 65001 are handled; any other gives "".
    if (codePage == 936)
        return ConvertEncoding(utf16, Encoding::Utf16Le, Encoding::Gbk);
    if (codePage == 65001)
        return ConvertEncoding(utf16, Encoding::Utf16Le, Encoding::Utf8);
    return {};
}
