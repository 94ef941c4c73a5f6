#pragma once

#include <functional>

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "tests/support/ShownBoxTitled.h"
#include "tests/support/Wait.h"

// Runs `start` while a toolkit message box, opened by a timer openAtMs after the call, runs its
// own loop: the box stays open until `happened` holds, or timeoutMs after it opened. Returns
// whether `happened` held while the box was still open. A handler that waits in a nested loop
// is held there by the box's loop, and what it waits for only comes once the box has closed.
inline bool HappensWhileABoxIsOpen(const std::function<void()>& start, const std::function<bool()>& happened,
                                   int openAtMs = 200, int timeoutMs = 8000)
{
    bool whileOpen = false;
    bool closed = false;
    QElapsedTimer open;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDialog* box = ShownBoxTitled(QStringLiteral("稍候"));
        if (!box)
            return;
        whileOpen = whileOpen || happened();
        if (whileOpen || open.elapsed() > timeoutMs)
            box->reject();
    });
    // The box dies with this call when it is over sooner.
    QObject scope;
    QTimer::singleShot(openAtMs, &scope, [&] {
        open.start();
        watch.start(20);
        // No owner: a handler that closes the main window must not take the box with it.
        ShowToolkitMessageBox(0, "稍候", 0, "稍候", MessageBoxIcon::Information, {{0, "确认"}}, 200);
        watch.stop();
        closed = true;
    });
    start();
    WaitUntil([&] { return closed; }, openAtMs + timeoutMs + 10000);
    return whileOpen;
}
