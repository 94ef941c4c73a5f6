/*
 * Shows a modal one-line input dialog on the UI thread while the calling thread waits, and writes
 * the edited text back (GBK) only when it is confirmed.
 */
#include "platform/toolkit/boxes/ShowInputBox.h"

#include <QApplication>
#include <QInputDialog>

#include "platform/toolkit/boxes/OpenBoxes.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/ToolkitThread.h"

bool ShowInputBox(const std::string& prompt, const std::string& title, std::string& text)
{
    if (!QApplication::instance())
        return false;
    bool confirmed = false;
    RunOnToolkitAndWait([&] {
        if (BoxesDismissedForGood())
            return;
        OpenBox<QInputDialog> box;
        box->setWindowTitle(GbkToQString(title));
        box->setLabelText(GbkToQString(prompt));
        box->setTextValue(GbkToQString(text));
        box->setOkButtonText(GbkToQString("确认"));
        box->setCancelButtonText(GbkToQString("取消"));
        // box.get() is checked after exec, so a box destroyed while it ran counts as not confirmed
        // and is never read.
        confirmed = box->exec() == QDialog::Accepted && box.get();
        if (confirmed)
            text = QStringToGbk(box->textValue());
    });
    return confirmed;
}
