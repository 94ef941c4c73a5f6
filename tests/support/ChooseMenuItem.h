#pragma once

#include <functional>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "platform/toolkit/boxes/PopupMenu.h"

// Pops a menu up through `show` (a right-button handler) and chooses its item (from 1) with
// the keyboard, as the listener does. Returns what `show` returned (the item, 0 when no menu
// showed or the item was disabled).
inline int ChooseMenuItem(PopupMenu& menu, const std::function<int()>& show, int item)
{
    QTimer::singleShot(50, [&menu, item] {
        auto* shown = qobject_cast<QMenu*>(menu.ShownWidget());
        if (!shown)
            return;
        const auto actions = shown->actions();
        if (item < 1 || item > actions.size() || !actions[item - 1]->isEnabled()) {
            shown->close();
            return;
        }
        shown->setActiveAction(actions[item - 1]);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    return show();
}
