/*
 * Paints and runs the four button kinds (Thunder, Tab, Check, Link) with one Qt widget that picks
 * its look from the kind. Each widget holds only a weak reference to its ButtonState and fires the
 * state's onClick when clicked. The widget pushes the user's check changes into the state under
 * the state's mutex. Apply pushes the state's text and checked flag back to the widget. Create,
 * CreateKind, IsChecked and SetChecked are the Button methods callers use, and they reach the
 * state only under its lock.
 */
#include "platform/toolkit/Button.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include "platform/toolkit/ControlState.h"
#include "platform/toolkit/LockedState.h"
#include "platform/toolkit/ToolkitFonts.h"
#include "platform/toolkit/ToolkitText.h"
#include "platform/toolkit/ToolkitTheme.h"

namespace {

class ButtonState;

// One painted button serves the four kinds, so they share their states and feel.
class ButtonWidget : public QAbstractButton
{
public:
    // The state is held weakly, so a widget never keeps its state alive; once the state is gone,
    // clicks do nothing.
    ButtonWidget(QWidget* parent, Button::Kind kind, std::weak_ptr<ControlState> state)
        : QAbstractButton(parent), m_kind(kind), m_state(std::move(state))
    {
        setAttribute(Qt::WA_Hover);
        // Buttons are clicked, never tabbed to: a focused button would take the Space key.
        setFocusPolicy(Qt::NoFocus);
        // Only Check buttons toggle; the others stay unchecked, which is why Apply's checked sync
        // tests isCheckable().
        setCheckable(m_kind == Button::Kind::Check);
        if (m_kind == Button::Kind::Link)
            setCursor(Qt::PointingHandCursor);
        // Links use size 12 and every other kind uses 13.
        setFont(ToolkitFont({}, m_kind == Button::Kind::Link ? 12 : 13));
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (auto s = m_state.lock())
                s->Fire(&ControlState::onClick);
        });
    }

    Button::Kind Kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Insetting by half a pixel puts the one-pixel outlines on pixel centres, so they stay
        // sharp with antialiasing.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Hover counts only while enabled, so a disabled button never lights up under the mouse.
        const bool hover = underMouse() && isEnabled();
        const bool down = isDown();
        switch (m_kind) {
        case Button::Kind::Thunder: {
            // The first matching case wins: disabled, then pressed, then hover, then the resting
            // accent.
            QColor fill = !isEnabled() ? Theme::Disabled()
                          : down       ? Theme::AccentPressed()
                          : hover      ? Theme::AccentHover()
                                       : Theme::Accent();
            QPainterPath path;
            path.addRoundedRect(r, 6, 6);
            p.fillPath(path, fill);
            // The shine fades from about 18% white (alpha 46 of 255) at the top to clear at the
            // bottom. It is left out while pressed or disabled, so a pressed button looks flat.
            if (!down && isEnabled()) {
                QLinearGradient shine(r.topLeft(), r.bottomLeft());
                shine.setColorAt(0, QColor(255, 255, 255, 46));
                shine.setColorAt(1, QColor(255, 255, 255, 0));
                p.fillPath(path, shine);
            }
            p.setPen(isEnabled() ? QColor(Qt::white) : Theme::DisabledText());
            p.drawText(rect(), Qt::AlignCenter, text());
            break;
        }
        case Button::Kind::Tab: {
            // A disabled tab is the selected one.
            const bool selected = !isEnabled();
            QPainterPath path;
            path.addRoundedRect(r, 7, 7);
            // The selected tab takes the accent; the others take the hover surface or white at
            // alpha 215.
            p.fillPath(path, selected ? Theme::Accent() : hover ? Theme::SurfaceHover() : QColor(255, 255, 255, 215));
            if (!selected) {
                p.setPen(QPen(Theme::Border(), 1));
                p.drawPath(path);
            }
            p.setPen(selected ? QColor(Qt::white) : down ? Theme::AccentPressed() : Theme::Text());
            p.drawText(rect(), Qt::AlignCenter, text());
            break;
        }
        case Button::Kind::Check: {
            const int box = 14;
            // The 14-pixel box sits 1.5 pixels from the left and is centred vertically: at a
            // height of 20 its top is at 3.
            const QRectF b(1.5, (height() - box) / 2.0, box, box);
            QPainterPath path;
            path.addRoundedRect(b, 3, 3);
            if (isChecked()) {
                p.fillPath(path, isEnabled() ? Theme::Accent() : Theme::Disabled());
                QPen pen(Qt::white, 2);
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                // The tick runs through (3.5, 7.5), (6, 10) and (10.5, 4.5), measured from the
                // box's top-left corner.
                p.drawPolyline(QPolygonF({b.topLeft() + QPointF(3.5, 7.5), b.topLeft() + QPointF(6, 10),
                                          b.topLeft() + QPointF(10.5, 4.5)}));
            } else {
                p.fillPath(path, Qt::white);
                p.setPen(QPen(hover ? Theme::Accent() : Theme::Border(), 1.2));
                p.drawPath(path);
            }
            p.setPen(isEnabled() ? Theme::Text() : Theme::TextMuted());
            // The label starts 7 pixels past the box, at x = 21.
            p.drawText(rect().adjusted(box + 7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
            break;
        }
        case Button::Kind::Link: {
            QFont f = font();
            f.setUnderline(hover);
            p.setFont(f);
            p.setPen(!isEnabled() ? Theme::TextMuted() : down ? Theme::AccentPressed() : Theme::Accent());
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
            break;
        }
        }
    }

private:
    Button::Kind m_kind;
    std::weak_ptr<ControlState> m_state;
};

class ButtonState : public ControlState
{
public:
    ButtonState(Button::Kind k, bool c) : kind(k), checked(c) {}
    const Button::Kind kind;
    bool checked;

    QWidget* BuildWidget(QWidget* parentWidget) override
    {
        // The widget gets a weak pointer from this state, so widget and state never own each
        // other.
        auto* w = new ButtonWidget(parentWidget, kind, weak_from_this());
        if (kind == Button::Kind::Check) {
            // A user's toggle is written into the state under its mutex, so IsChecked on another
            // thread sees it. If the state has died, the toggle is dropped.
            QObject::connect(w, &QAbstractButton::toggled, w, [weak = weak_from_this()](bool on) {
                if (auto s = std::static_pointer_cast<ButtonState>(weak.lock())) {
                    std::lock_guard lock(s->mutex);
                    s->checked = on;
                }
            });
        }
        return w;
    }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        // Without a widget, only the base geometry and visibility work has happened, and there is
        // nothing more to push.
        auto* w = static_cast<ButtonWidget*>(widget.data());
        if (!w)
            return;
        // The caption and flag are copied under the lock, and the lock is released before any
        // widget call, since Qt may call back into the state.
        std::unique_lock lock(mutex);
        const QString caption = ShownText(GbkToQString(text), 1000);
        const bool check = checked;
        lock.unlock();
        // The text is set only when it differs, which spares a relayout and repaint on repeated
        // Text changes.
        if ((dirty & Dirty::Text) && w->text() != caption)
            w->setText(caption);
        if ((dirty & Dirty::Content) && w->isCheckable() && w->isChecked() != check) {
            // Blocking signals keeps toggled from firing, so setting the widget from the state
            // does not write back into the state.
            const QSignalBlocker block(w);
            w->setChecked(check);
            w->update();
        }
    }
};

} // namespace

bool Button::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text)
{
    // A plain Create makes an unchecked Tab.
    return CreateKind(Kind::Tab, parent, x, y, width, height, text, false);
}

bool Button::CreateKind(Kind kind, ToolkitParent parent, int x, int y, int width, int height,
                        const std::string& text, bool checked)
{
    auto state = std::make_shared<ButtonState>(kind, checked);
    // The text is stored before CreateState, so it is already in the state when the widget is
    // first built and filled.
    state->text = text;
    return CreateState(state, parent, x, y, width, height);
}

bool Button::IsChecked() const
{
    return LookLocked(StateAs<ButtonState>(), [](const ButtonState& s) { return s.checked; });
}

void Button::SetChecked(bool checked)
{
    // Marking Content dirty makes Apply copy the new flag to a checkable widget.
    ChangeLocked(StateAs<ButtonState>(), Dirty::Content, [&](ButtonState& s) { s.checked = checked; });
}
