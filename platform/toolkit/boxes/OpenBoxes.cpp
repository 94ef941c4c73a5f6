#include "platform/toolkit/boxes/OpenBoxes.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <QDialog>

namespace {

std::atomic<bool> DismissedForGood{false};

// UI thread only.
std::vector<QPointer<QWidget>>& Watched()
{
    static auto* boxes = new std::vector<QPointer<QWidget>>; // never destroyed: boxes may close at exit
    return *boxes;
}

} // namespace

void WatchOpenBox(QWidget* box)
{
    auto& boxes = Watched();
    std::erase_if(boxes, [](const QPointer<QWidget>& b) { return b.isNull(); });
    boxes.emplace_back(box);
}

void DismissBoxesForGood()
{
    DismissedForGood = true;
    // Copied: a box's dismissal may run code that opens or closes others.
    const std::vector<QPointer<QWidget>> boxes = std::exchange(Watched(), {});
    for (const QPointer<QWidget>& box : boxes) {
        if (auto* dialog = qobject_cast<QDialog*>(box.data()))
            dialog->reject();
        else if (box)
            box->close();
    }
}

bool BoxesDismissedForGood()
{
    return DismissedForGood;
}
