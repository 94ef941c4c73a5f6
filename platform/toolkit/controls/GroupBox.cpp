#include "platform/toolkit/controls/GroupBox.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "platform/toolkit/scene/CachedView.h"
#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"

namespace {

// The frame is drawn once: boxes move with their parent (the scrolling bullet comments).
class GroupBoxView : public CachedView
{
  public:
    using CachedView::CachedView;
    GroupBoxStyle style;
    QString title;
    int alpha = 255;

    QString ShownText() const override { return title; }

  protected:
    void Draw(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        QRectF outer = QRectF(Rect());
        QFont f = ToolkitFont({}, style.FontSize > 0 ? style.FontSize : 13, ToolkitFontStyle::Bold);
        const int titleHeight = title.isEmpty() ? 0 : QFontMetrics(f).height();
        // Without a border the title is a heading inside the box; with one it sits on the edge.
        const bool onEdge = style.szBorder > 0;
        if (titleHeight && onEdge)
            outer.setTop(outer.top() + titleHeight / 2.0);
        // The fill reaches the box's edge and the border lies on it, inside: a translucent
        // border over a transparent window (the bullet comments' bubbles) then darkens the
        // fill, not the desktop through a half-covered edge.
        QPainterPath fillPath;
        fillPath.addRoundedRect(outer, style.rdBorder, style.rdBorder);
        QColor fill = ArgbColor(style.crBackground);
        fill.setAlpha(fill.alpha() * alpha / 255);
        if (fill.alpha() > 0)
            p.fillPath(fillPath, fill);
        if (style.szBorder > 0 && (style.crBorder >> 24) != 0) {
            const double inset = style.szBorder / 2.0;
            const double radius = std::max(0.0, style.rdBorder - inset);
            QPainterPath border;
            border.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), radius, radius);
            p.setPen(QPen(ArgbColor(style.crBorder), style.szBorder));
            p.drawPath(border);
        }
        if (!titleHeight)
            return;
        // The title sits on the top edge, on a plate that interrupts the border.
        p.setFont(f);
        const int textWidth = QFontMetrics(f).horizontalAdvance(title) + 12;
        const int margin = std::max(style.rdBorder, 8);
        int left = margin;
        if (style.Align == 1)
            left = (Rect().width() - textWidth) / 2;
        else if (style.Align == 2)
            left = Rect().width() - margin - textWidth;
        if (!onEdge) {
            p.setPen(ArgbColor(style.crText));
            p.drawText(QRectF(left - 6, 3, textWidth, titleHeight), Qt::AlignCenter, title);
            return;
        }
        const QRectF plate(left, 0, textWidth, titleHeight);
        QPainterPath platePath;
        platePath.addRoundedRect(plate, titleHeight / 2.0, titleHeight / 2.0);
        QColor plateColour = fill.alpha() > 0 ? fill : Theme::Surface();
        plateColour.setAlpha(std::max(plateColour.alpha(), 230));
        p.fillPath(platePath, plateColour);
        p.setPen(ArgbColor(style.crText));
        p.drawText(plate, Qt::AlignCenter, title);
    }
};

class GroupBoxState : public ControlState
{
  public:
    explicit GroupBoxState(const GroupBoxStyle& s) : style(s) {}
    GroupBoxStyle style;

    ControlView* BuildView(ControlView& parentView) override { return new GroupBoxView(&parentView); }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        auto* w = static_cast<GroupBoxView*>(view.data());
        if (!w || !(dirty & (Dirty::Text | Dirty::Style)))
            return;
        std::lock_guard lock(mutex);
        w->style = style;
        w->title = ShownText(GbkToQString(text), 1000);
        w->alpha = alpha;
        w->Invalidate();
    }
};

} // namespace

bool GroupBox::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text,
                      const GroupBoxStyle& style)
{
    auto state = std::make_shared<GroupBoxState>(style);
    state->text = text;
    return CreateState(state, parent, x, y, width, height);
}

void GroupBox::Background(Argb colour)
{
    ChangeLocked(StateAs<GroupBoxState>(), Dirty::Style, [&](GroupBoxState& s) { s.style.crBackground = colour; });
}
