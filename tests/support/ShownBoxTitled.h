#pragma once

#include <QApplication>
#include <QDialog>
#include <QString>

// The toolkit box with this title that shows now, null when none does.
inline QDialog* ShownBoxTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(widget);
        if (box && box->isVisible() && box->windowTitle() == title)
            return box;
    }
    return nullptr;
}
