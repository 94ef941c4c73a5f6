/*
 * Implements the tab, push, check and link buttons as one painted view backed by a shared state
 * object. Button::CreateKind fills a ButtonState with the kind, caption and check mark, and
 * BuildView makes the ButtonView from it. When the state is marked dirty, Apply reads the caption
 * and mark under the state's mutex and copies them onto the view. A click runs the other way: the
 * view flips its own mark, stores it into the state, then fires the click handler. The view holds
 * the state only weakly.
 */
#include "platform/toolkit/controls/Button.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/scene/PushView.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"

namespace {

// Declared ahead because ButtonView keeps a weak pointer to it before the class is defined.
class ButtonState;

// One painted button serves the four kinds, so they share their states and feel. Buttons are
// clicked, never tabbed to: the host keeps the keyboard.
class ButtonView : public PushView
{
  public:
    // Links get a 12-pixel base font and the other kinds 13; for push buttons and tabs CaptionFont
    // may draw smaller than this.
    ButtonView(ControlView& parent, Button::Kind kind, std::weak_ptr<ButtonState> state)
        : PushView(&parent), m_kind(kind), m_state(std::move(state)),
          m_font(ToolkitFont({}, kind == Button::Kind::Link ? 12 : 13))
    {
        if (m_kind == Button::Kind::Link)
            cursor = Qt::PointingHandCursor;
    }

    // The view's own copies of caption and mark. ButtonState::Apply writes them, and Clicked also
    // writes checked, so Paint reads no state and takes no lock.
    QString text;
    bool checked = false;

    QString ShownText() const override { return text; }

    void Paint(QPainter& p, const QRect&) override
    {
        p.setFont(CaptionFont());
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect rect = Rect();
        const bool enabled = IsEnabled();
        // The half-pixel inset puts one-pixel strokes on pixel centres, so antialiased edges are
        // not clipped by the rect.
        const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hover = UnderMouse() && enabled;
        const bool down = IsDown();
        switch (m_kind) {
        case Button::Kind::Thunder: {
            // The order decides precedence: disabled wins over pressed, and pressed over hover. A
            // disabled button held down still shows DisabledFace.
            QColor fill = !enabled ? Theme::DisabledFace()
                          : down   ? Theme::AccentPressed()
                          : hover  ? Theme::AccentHover()
                                   : Theme::Accent();
            QPainterPath path;
            path.addRoundedRect(r, 6, 6);
            p.fillPath(path, fill);
            // The shine, white at alpha 46 fading to clear from top to bottom, is left off while
            // the button is pressed, so a press reads as flat.
            if (!down && enabled) {
                QLinearGradient shine(r.topLeft(), r.bottomLeft());
                shine.setColorAt(0, QColor(255, 255, 255, 46));
                shine.setColorAt(1, QColor(255, 255, 255, 0));
                p.fillPath(path, shine);
            }
            p.setPen(enabled ? QColor(Qt::white) : Theme::DisabledText());
            p.drawText(rect, Qt::AlignCenter, text);
            break;
        }
        case Button::Kind::Tab: {
            // A disabled tab is the selected one.
            const bool selected = !enabled;
            QPainterPath path;
            path.addRoundedRect(r, 7, 7);
            p.fillPath(path, selected ? Theme::Accent() : hover ? Theme::SurfaceHover() : QColor(255, 255, 255, 215));
            if (!selected) {
                p.setPen(QPen(Theme::Border(), 1));
                p.drawPath(path);
            }
            // A held tab that is not selected shows its caption in the pressed accent colour.
            p.setPen(selected ? QColor(Qt::white) : down ? Theme::AccentPressed() : Theme::Text());
            p.drawText(rect, Qt::AlignCenter, text);
            break;
        }
        case Button::Kind::Check: {
            const int box = 14;
            // The 14-pixel box is centred vertically: at a height of 20 its top is at 3.0. The 1.5
            // x offset keeps the 1.2-pixel border inside the rect.
            const QRectF b(1.5, (rect.height() - box) / 2.0, box, box);
            QPainterPath path;
            path.addRoundedRect(b, 3, 3);
            if (checked) {
                p.fillPath(path, enabled ? Theme::Accent() : Theme::DisabledText());
                QPen pen(Qt::white, 2);
                pen.setCapStyle(Qt::RoundCap);
                p.setPen(pen);
                p.drawPolyline(QPolygonF(
                    {b.topLeft() + QPointF(3.5, 7.5), b.topLeft() + QPointF(6, 10), b.topLeft() + QPointF(10.5, 4.5)}));
            } else {
                p.fillPath(path, Qt::white);
                p.setPen(QPen(hover ? Theme::Accent() : Theme::Border(), 1.2));
                p.drawPath(path);
            }
            p.setPen(enabled ? Theme::Text() : Theme::TextMuted());
            // The caption starts 21 pixels in, the 14-pixel box plus a 7-pixel gap.
            p.drawText(rect.adjusted(box + 7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            break;
        }
        case Button::Kind::Link: {
            // The underline goes on a copy, so m_font stays plain. hover is already false on a
            // disabled link.
            QFont f = m_font;
            f.setUnderline(hover);
            p.setFont(f);
            p.setPen(!enabled ? Theme::TextMuted() : down ? Theme::AccentPressed() : Theme::Accent());
            p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
            break;
        }
        }
    }

  protected:
    void Clicked() override;

  private:
    // The caption keeps a padding of 5 pixels a side on a push button or tab ("发送验证码" on
    // its 70-pixel button): a long caption is drawn smaller rather than touching the edges.
    const QFont& CaptionFont()
    {
        // Links and check boxes keep their base font and are never shrunk.
        if (m_kind != Button::Kind::Thunder && m_kind != Button::Kind::Tab)
            return m_font;
        // A 70-pixel button leaves 60 pixels for the caption.
        const int room = Rect().width() - 10;
        // The fitted font is cached for this caption and width, so FontFittingWidth runs again
        // only when one of them changes.
        if (m_fittedFor != text || m_fittedWidth != room) {
            m_fittedFor = text;
            m_fittedWidth = room;
            m_fitted = FontFittingWidth(m_font, text, room);
        }
        return m_fitted;
    }

    Button::Kind m_kind;
    std::weak_ptr<ButtonState> m_state;
    QFont m_font;
    QFont m_fitted;
    QString m_fittedFor;
    int m_fittedWidth = -1;
};

class ButtonState : public ControlState
{
  public:
    ButtonState(Button::Kind k, bool c) : kind(k), checked(c) {}
    const Button::Kind kind;
    bool checked;

    ControlView* BuildView(ControlView& parentView) override
    {
        // The view gets a weak pointer, so it never keeps the state alive.
        return new ButtonView(parentView, kind, std::static_pointer_cast<ButtonState>(shared_from_this()));
    }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        auto* v = static_cast<ButtonView*>(view.data());
        if (!v)
            return;
        // Values are copied under the mutex and the lock is released before the view is touched,
        // so Update is never called while the lock is held.
        std::unique_lock lock(mutex);
        const QString caption = ShownText(GbkToQString(text), 1000);
        const bool check = checked;
        lock.unlock();
        if ((dirty & Dirty::Text) && v->text != caption) {
            v->text = caption;
            v->Update();
        }
        // Only the check kind shows the mark. SetChecked marks Content, which brings the change
        // here.
        if ((dirty & Dirty::Content) && kind == Button::Kind::Check && v->checked != check) {
            v->checked = check;
            v->Update();
        }
    }
};

// The view flips its own mark first and repaints, then stores it into the state. A click handler
// that reads IsChecked therefore sees the new value. The handler fires only while the state still
// exists.
void ButtonView::Clicked()
{
    auto s = m_state.lock();
    if (m_kind == Button::Kind::Check) {
        checked = !checked;
        Update();
        StoreLocked(s, &ButtonState::checked, checked);
    }
    if (s)
        s->Fire(&ControlState::onClick);
}

} // namespace

bool Button::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text)
{
    // A plain Button is the tab kind and is created unchecked.
    return CreateKind(Kind::Tab, parent, x, y, width, height, text, false);
}

bool Button::CreateKind(Kind kind, ToolkitParent parent, int x, int y, int width, int height, const std::string& text,
                        bool checked)
{
    auto state = std::make_shared<ButtonState>(kind, checked);
    state->text = text;
    return CreateState(state, parent, x, y, width, height);
}

bool Button::IsChecked() const
{
    return LookLocked(StateAs<ButtonState>(), [](const ButtonState& s) { return s.checked; });
}

void Button::SetChecked(bool checked)
{
    // Marks Content so that Apply copies the mark onto the view. No click event fires.
    ChangeLocked(StateAs<ButtonState>(), Dirty::Content, [&](ButtonState& s) { s.checked = checked; });
}
