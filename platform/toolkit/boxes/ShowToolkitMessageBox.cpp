/*
 * Builds and runs a frameless, self-drawn modal message box on the UI thread and returns the code
 * of the button that closed it. The public entry hands the work to RunBox through
 * RunOnToolkitAndWait. RunBox picks the buttons, presets the answer to what a plain close means,
 * lays out title, message and buttons, and centres the box. MessageCard paints the card, title
 * band and icon, and lets the frameless box be dragged. A button's click writes its code into the
 * shared result before closing.
 */
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/toolkit/boxes/OpenBoxes.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"
#include "platform/toolkit/ToolkitThread.h"

namespace {

// Caps on the message text handed to ShownText, so a huge notice still fits on screen.
constexpr qsizetype MostBoxCharacters = 2000;
constexpr qsizetype MostBoxLines = 30;

std::vector<MessageBoxButton> ButtonsOfSet(int set)
{
    static const char* const captions[] = {"确认", "取消", "放弃", "重试", "忽略", "是(&Y)", "否(&N)"};
    static const std::vector<int> sets[] = {{0}, {0, 1}, {2, 3, 4}, {5, 6, 1}, {5, 6}, {3, 1}};
    // A set outside 0-5 falls back to set 0; for example, set 3 yields codes 5, 6, 1.
    const std::vector<int>& codes = set >= 0 && set < 6 ? sets[set] : sets[0];
    std::vector<MessageBoxButton> buttons;
    for (int code : codes)
        buttons.push_back({code, captions[code]});
    return buttons;
}

// What closing the box without a button answers.
int DismissCode(const std::vector<MessageBoxButton>& buttons)
{
    // A cancel button wins wherever it is, else a lone button's code: set 3 gives 1, set 0 gives
    // 0, set 2 gives -1.
    for (const auto& b : buttons)
        if (b.code == 1)
            return 1;
    return buttons.size() == 1 ? buttons.front().code : -1;
}

// The rounded card the box is drawn on, with its icon.
class MessageCard : public QDialog
{
  public:
    MessageCard(QWidget* owner, int icon) : QDialog(owner), m_icon(icon)
    {
        // With no frame and a translucent background, only the rounded card painted below shows,
        // and its corners stay clear.
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // 34 pixels of room beside the message when there is an icon, none otherwise; the layout
    // reserves it and the label's minimum height matches it.
    int iconSize() const { return m_icon ? 34 : 0; }
    // The message the icon stands beside: the icon follows it wherever the layout put it.
    void setMessage(const QWidget* message) { m_message = message; }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(card, Theme::Surface());
        p.setPen(QPen(Theme::Border(), 1));
        p.drawPath(card);
        // The title band.
        QPainterPath band;
        band.addRoundedRect(QRectF(1, 1, width() - 2, 34), 11, 11);
        // The square rectangle over the band's lower part cancels its bottom rounding, so only the
        // top corners follow the card.
        band.addRect(QRectF(1, 20, width() - 2, 15));
        p.fillPath(band.simplified(), QColor(0xF2, 0xF6, 0xFD));
        if (!m_icon)
            return;
        // Centred on a message of one line (the label is as tall as the icon's room then); beside
        // the first lines of a longer one.
        const double top = m_message ? m_message->y() + (iconSize() - 30) / 2.0 : 50;
        const QRectF disc(18, top, 30, 30);
        QColor colour = Theme::Accent();
        QString glyph = QStringLiteral("i");
        if (m_icon == MessageBoxIcon::Error) {
            colour = QColor(0xE5, 0x48, 0x4D);
            glyph = QStringLiteral("\u00D7");
        } else if (m_icon == MessageBoxIcon::Warning) {
            colour = QColor(0xF5, 0x9E, 0x0B);
            glyph = QStringLiteral("!");
        } else if (m_icon == MessageBoxIcon::Question) {
            glyph = QStringLiteral("?");
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(disc);
        QFont f = ToolkitFont("黑体", 19, ToolkitFontStyle::Bold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(disc, Qt::AlignCenter, glyph);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        // Keeps the press point's offset from the frame corner, so dragging moves the box without
        // a jump.
        m_drag = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            move(e->globalPosition().toPoint() - m_drag);
    }

  private:
    int m_icon;
    const QWidget* m_message = nullptr;
    QPoint m_drag;
};

QString ButtonSheet(bool primary)
{
    if (primary)
        return QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;padding:0 14px;}"
                              "QPushButton:hover{background:%2;}QPushButton:pressed{background:%3;}")
            .arg(Theme::Accent().name(), Theme::AccentHover().name(), Theme::AccentPressed().name());
    return QStringLiteral("QPushButton{background:white;color:%1;border:1px solid %2;border-radius:6px;padding:0 14px;}"
                          "QPushButton:hover{background:%3;}QPushButton:pressed{border-color:%4;}")
        .arg(Theme::Text().name(), Theme::Border().name(), Theme::SurfaceHover().name(), Theme::Accent().name());
}

int RunBox(WindowHandle owner, const std::string& text, int buttonSet, const std::string& title, int icon,
           const std::vector<MessageBoxButton>& given, int width)
{
    const std::vector<MessageBoxButton> buttons = given.empty() ? ButtonsOfSet(buttonSet) : given;
    // Preset to the close answer: Esc or the close button leave it as it is, and only a click
    // overwrites it.
    int result = DismissCode(buttons);
    if (BoxesDismissedForGood())
        return result;
    QWidget* ownerWidget = WidgetOfHandle(owner);
    // A hidden owner is dropped, so the box is unowned and centred on the screen instead.
    if (ownerWidget && !ownerWidget->isVisible())
        ownerWidget = nullptr;
    // The owner may be destroyed while the box runs, and take the box with it.
    OpenBox<MessageCard> open(ownerWidget, icon);
    MessageCard& box = *open.get();
    const QString titleText = ShownText(GbkToQString(title), 200, 1);
    box.setWindowTitle(titleText);
    box.setFont(ToolkitFont({}, 13));
    // A width of 0 or less means 320; others are clamped, so 100 becomes 160 and 1200 becomes 900.
    const int boxWidth = std::clamp(width > 0 ? width : 320, 160, 900);
    box.setFixedWidth(boxWidth);

    auto* outer = new QVBoxLayout(&box);
    outer->setContentsMargins(14, 8, 14, 12);
    outer->setSpacing(10);
    auto* heading = new QLabel(titleText);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(ToolkitFont({}, 13, ToolkitFontStyle::Bold));
    heading->setStyleSheet(QStringLiteral("color:%1;").arg(Theme::Text().name()));
    heading->setFixedHeight(22);
    outer->addWidget(heading);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    // Leaves a gap where paintEvent draws the icon disc, so the text never runs under it.
    if (box.iconSize())
        body->addSpacing(box.iconSize() + 4);
    QString message = GbkToQString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A notice from the network may be of any length: the box shows what a screen can hold.
    message = ShownText(message, MostBoxCharacters, MostBoxLines);
    auto* label = new QLabel(message);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the minimum height equal to the icon room, a one-line message is as tall as that room,
    // which the centring in paintEvent relies on.
    label->setMinimumHeight(box.iconSize());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(Theme::Text().name()));
    body->addWidget(label, 1);
    box.setMessage(label);
    outer->addLayout(body);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(GbkToQString(buttons[i].caption));
        button->setFixedHeight(28);
        button->setMinimumWidth(64);
        button->setCursor(Qt::PointingHandCursor);
        // The last button is the primary one and the default, so Enter chooses it.
        button->setStyleSheet(ButtonSheet(i + 1 == buttons.size()));
        button->setDefault(i + 1 == buttons.size());
        const int code = buttons[i].code;
        // The references are used only while exec below runs, when both box and result exist.
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &result, code] {
            result = code;
            box.done(QDialog::Accepted);
        });
        row->addWidget(button);
    }
    outer->addLayout(row);
    box.adjustSize();
    // Centred over the owner's frame, else the primary screen's available area, else an 800 by 600
    // area.
    const QRect area = ownerWidget                        ? ownerWidget->frameGeometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 800, 600);
    box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    box.exec(); // `box` may be gone after this
    return result;
}

} // namespace

int ShowToolkitMessageBox(WindowHandle owner, const std::string& text, int buttonSet, const std::string& title,
                          int icon, const std::vector<MessageBoxButton>& buttons, int width)
{
    if (!QApplication::instance())
        return -1;
    int result = -1;
    // Blocks until RunBox finishes on the UI thread, whichever thread calls.
    RunOnToolkitAndWait([&] { result = RunBox(owner, text, buttonSet, title, icon, buttons, width); });
    return result;
}
