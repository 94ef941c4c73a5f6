#pragma once

#include <memory>
#include <optional>

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

// Answers the platform's input box while the code under test waits in it: a timer on the UI
// thread looks for a shown box with the given title, enters the text and confirms it, or
// cancels it when no text is given.
class InputBoxAnswer
{
  public:
    InputBoxAnswer(QString title, std::optional<QString> text) : m_title(std::move(title)), m_text(std::move(text))
    {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
        m_timer->start(20);
    }

    int Answered() const { return m_answered; }
    // The last box's prompt.
    QString Prompt() const { return m_prompt; }

  private:
    void Poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QInputDialog*>(widget);
            if (!box || !box->isVisible() || box->windowTitle() != m_title)
                continue;
            m_prompt = box->labelText();
            ++m_answered;
            if (m_text) {
                box->setTextValue(*m_text);
                box->accept();
            } else {
                box->reject();
            }
            return;
        }
    }

    QString m_title;
    std::optional<QString> m_text;
    std::unique_ptr<QTimer> m_timer;
    int m_answered = 0;
    QString m_prompt;
};
