/*
 * Implements the label as a cached view that draws its text itself. LabelState holds the GBK text
 * and LabelStyle. On a Text or Style change, Apply copies both under the mutex. Outside the lock
 * it turns the style into the view's colour, shadow, alignment flags, font and fit mode, then
 * invalidates the cache so Draw runs again.
 */
#include "platform/toolkit/controls/Label.h"

#include <QPainter>

#include "platform/toolkit/scene/CachedView.h"
#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"

namespace {

// Draws the label's text itself, so nothing in it is ever read as markup.
// The text is laid out and drawn once, until it or its look changes.
class LabelView : public CachedView
{
  public:
    using CachedView::CachedView;

    QString text;
    QColor colour;
    QColor shadow;
    QFont font;
    int flags = 0;

    bool fitWidth = false;

    QString ShownText() const override { return text; }

  protected:
    void Draw(QPainter& painter) override
    {
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Two pixels to spare: a glyph's ink may reach a little past its advance.
        painter.setFont(fitWidth ? FontFittingWidth(font, text, Rect().width() - 2) : font);
        QColor pen = colour;
        // A disabled label draws at half its alpha, so 255 becomes 127.
        if (!IsEnabled())
            pen.setAlpha(pen.alpha() / 2);
        // The shadow is drawn first, one pixel down and right, so the text lies on top of it.
        if (shadow.alpha() > 0) {
            painter.setPen(shadow);
            painter.drawText(Rect().translated(1, 1), flags, text);
        }
        painter.setPen(pen);
        painter.drawText(Rect(), flags, text);
    }
};

class LabelState : public ControlState
{
  public:
    explicit LabelState(const LabelStyle& s) : style(s) {}
    LabelStyle style;

    ControlView* BuildView(ControlView& parentView) override { return new LabelView(&parentView); }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        auto* w = static_cast<LabelView*>(view.data());
        if (!w || !(dirty & (Dirty::Text | Dirty::Style)))
            return;
        std::unique_lock lock(mutex);
        const LabelStyle s = style;
        w->text = ShownText(GbkToQString(text));
        lock.unlock();
        w->colour = ArgbColor(s.crText);
        w->shadow = ArgbColor(s.crShadow);
        // Modes are clamped to the table: a HorzAlignMode of 5 aligns right, and -1 aligns left.
        static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        w->flags = int(horizontal[std::clamp(s.HorzAlignMode, 0, 2)] | vertical[std::clamp(s.VertAlignMode, 0, 2)]);
        if (s.AutoCutLine)
            w->flags |= Qt::TextWordWrap;
        // Wrapping wins over FitWidth, so shrinking only ever applies to a single line.
        w->fitWidth = s.FitWidth && !s.AutoCutLine;
        w->font = ToolkitFont(s.Font, s.FontSize, s.FontStyle);
        w->Invalidate();
    }
};

} // namespace

bool Label::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text,
                   const LabelStyle& style)
{
    auto state = std::make_shared<LabelState>(style);
    state->text = text;
    return CreateState(state, parent, x, y, width, height);
}

Argb Label::TextColor() const
{
    return LookLocked(StateAs<LabelState>(), [](const LabelState& s) { return s.style.crText; });
}

void Label::TextColor(Argb colour)
{
    // Marks Style, so Apply rebuilds the colour and redraws the label.
    ChangeLocked(StateAs<LabelState>(), Dirty::Style, [&](LabelState& s) { s.style.crText = colour; });
}
