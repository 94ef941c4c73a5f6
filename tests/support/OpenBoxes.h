#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>

// The toolkit's message boxes, input boxes and menus on screen, each running a loop of its own.

// Every box and menu that shows.
inline std::vector<QPointer<QWidget>> OpenBoxesAndMenus()
{
    std::vector<QPointer<QWidget>> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && (qobject_cast<QDialog*>(widget) || qobject_cast<QMenu*>(widget)))
            open.emplace_back(widget);
    }
    return open;
}

// The button of a box that does no harm: "确认", or "下次再说" of the update offer; else the first
// (null: a box without buttons).
inline QAbstractButton* HarmlessButton(const QDialog& box)
{
    const auto buttons = box.findChildren<QAbstractButton*>();
    if (buttons.isEmpty())
        return nullptr;
    QAbstractButton* target = buttons.front();
    for (QAbstractButton* button : buttons)
        if (button->text() == QStringLiteral("确认") || button->text() == QStringLiteral("下次再说"))
            target = button;
    return target;
}

// A box's text, its title label being the first.
inline QString BoxText(const QDialog& box)
{
    const auto labels = box.findChildren<QLabel*>();
    return labels.size() > 1 ? labels[1]->text() : QString();
}

// Closes every box and menu that shows and was not open before (a box with its harmless button,
// a menu unchosen); what each was, as "title: text" in UTF-8.
inline std::vector<std::string> CloseBoxesOpenedSince(const std::vector<QPointer<QWidget>>& before)
{
    std::vector<std::string> closed;
    for (const QPointer<QWidget>& widget : OpenBoxesAndMenus()) {
        if (std::find(before.begin(), before.end(), widget) != before.end())
            continue;
        if (auto* box = qobject_cast<QDialog*>(widget.data())) {
            closed.push_back((box->windowTitle() + QStringLiteral(": ") + BoxText(*box)).toStdString());
            if (QAbstractButton* button = HarmlessButton(*box))
                button->click();
            else
                box->reject();
        } else {
            closed.push_back("a menu");
            widget->close();
        }
    }
    return closed;
}
