#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

#include "common/Encodings.h"
#include "platform/system/Iconv.h"
#include "tests/support/OpenBoxes.h"

// Records every toolkit message box that shows while it lives, whatever its title, and closes
// each with its harmless button ("确认", or "下次再说" of the update offer; else the first).
// For tests that check which boxes a run showed, none included.
class ShownBoxes
{
  public:
    struct Box
    {
        std::string title; // GBK, as the program's own literals
        std::string text;
        bool operator==(const Box&) const = default;
    };

    ShownBoxes()
    {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
        m_timer->start(20);
    }

    const std::vector<Box>& Boxes() const { return m_boxes; }

  private:
    static std::string Gbk(const QString& text)
    {
        return ConvertEncoding(text.toStdString(), Encoding::Utf8, Encoding::Gbk);
    }

    void Poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QDialog*>(widget);
            if (!box || !box->isVisible())
                continue;
            QAbstractButton* target = HarmlessButton(*box);
            if (!target)
                continue;
            m_boxes.push_back({Gbk(box->windowTitle()), Gbk(BoxText(*box))});
            target->click();
            return;
        }
    }

    std::unique_ptr<QTimer> m_timer;
    std::vector<Box> m_boxes;
};

inline void PrintTo(const ShownBoxes::Box& box, std::ostream* out)
{
    *out << "[" << GbkToUtf8(box.title) << ": " << GbkToUtf8(box.text) << "]";
}
