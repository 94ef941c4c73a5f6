#pragma once

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

// Answers the toolkit's message boxes while the code under test waits in them:
// a timer on the UI thread looks for a shown box with the given title, records
// its labels (title first, then the text) and buttons (left to right), and
// clicks the button with the given caption. Runs inside the box's own loop.
class MessageBoxAnswer
{
  public:
    MessageBoxAnswer(QString title, QString button) : m_title(std::move(title)), m_button(std::move(button))
    {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Poll(); });
        m_timer->start(20);
    }

    // How many boxes were answered.
    int Answered() const { return m_answered; }
    // The last answered box's labels and button captions.
    QStringList Labels() const { return m_labels; }
    QStringList Buttons() const { return m_buttons; }
    // The last box's message text (CR LF shown as LF).
    QString Text() const { return m_labels.size() > 1 ? m_labels[1] : QString(); }

  private:
    void Poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QDialog*>(widget);
            if (!box || !box->isVisible() || box->windowTitle() != m_title)
                continue;
            QStringList labels;
            for (auto* label : box->findChildren<QLabel*>())
                labels << label->text();
            QStringList captions;
            QAbstractButton* target = nullptr;
            for (auto* button : box->findChildren<QAbstractButton*>()) {
                captions << button->text();
                if (button->text() == m_button)
                    target = button;
            }
            if (!target)
                continue;
            m_labels = labels;
            m_buttons = captions;
            ++m_answered;
            target->click();
            return;
        }
    }

    QString m_title;
    QString m_button;
    std::unique_ptr<QTimer> m_timer;
    int m_answered = 0;
    QStringList m_labels;
    QStringList m_buttons;
};
