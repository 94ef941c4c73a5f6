/*
 * Implements single- and multi-line edits as Qt widgets hosted in a WidgetView. EditState keeps
 * the GBK text and the EditStyle under its mutex. BuildWidget makes a QLineEdit or QPlainTextEdit
 * from the style and connects typing back into the state's text. Apply pushes changed text, colour
 * and size onto the widget, comparing each value before it writes, so text it sets and the widget
 * then echoes back stops at an equal value.
 */
#include "platform/toolkit/controls/Edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitStyle.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"
#include "platform/toolkit/scene/WidgetView.h"

namespace {

// Padding and border of a field, and the margin a line edit keeps inside them of its own.
constexpr int FieldInset = 1 + 3 + 2;

// A password shows as small dots: the round ones of the CJK fonts are as wide as a character,
// and eight of them did not fit the login and registration boxes.
QString EditSheet(const QString& type, const QColor& text)
{
    // Arguments in order: the widget's class name, the border, the text colour with its alpha, the
    // accent used for selection and the focused border, and the muted colour for disabled text.
    return QStringLiteral("%1{border:1px solid %2;border-radius:5px;padding:0px 3px;background:rgba(255,255,255,235);"
                          "color:%3;selection-background-color:%4;lineedit-password-character:8226;}"
                          "%1:focus{border:1px solid %4;}"
                          "%1:disabled{background:rgba(240,242,246,220);color:%5;}")
        .arg(type, Theme::Border().name(), text.name(QColor::HexArgb), Theme::Accent().name(),
             Theme::TextMuted().name());
}

// A style sheet costs a restyle of the widget: set only when it changes.
void SetSheet(QWidget& widget, const QString& sheet)
{
    if (widget.styleSheet() != sheet)
        widget.setStyleSheet(sheet);
}

class EditState : public ControlState
{
  public:
    explicit EditState(const EditStyle& s) : style(s) {}
    EditStyle style;

    ControlView* BuildView(ControlView& parentView) override
    {
        return new WidgetView(parentView, WidgetOf(std::static_pointer_cast<EditState>(shared_from_this())),
                              weak_from_this());
    }

    QWidget* BuildWidget(QWidget* parentWidget)
    {
        auto weak = weak_from_this();
        // Holds the state weakly, so the widget's connection does not keep it alive. Typed text is
        // converted back to GBK before it is stored.
        auto follow = [weak](const QString& typed) {
            StoreLocked(weak.lock(), &ControlState::text, QStringToGbk(typed));
        };
        // A FontSize of 0 or less falls back to 13 pixels.
        const QFont font = ToolkitFont({}, style.FontSize > 0 ? style.FontSize : 13);
        if (style.Multiline) {
            auto* w = new QPlainTextEdit(parentWidget);
            w->setFont(font);
            w->setReadOnly((style.InputType & EditInputType::ReadOnly) != 0);
            // Bit 1 of Scroll turns wrapping off and allows a horizontal bar; bit 2 allows a
            // vertical bar. With Scroll 0 text wraps at the widget's width and no bar shows.
            w->setLineWrapMode((style.Scroll & 1) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            w->setVerticalScrollBarPolicy((style.Scroll & 2) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            w->setHorizontalScrollBarPolicy((style.Scroll & 1) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            w->setPlaceholderText(GbkToQString(style.Hint));
            // QPlainTextEdit's signal carries no text, so the lambda reads the whole text from the
            // widget.
            QObject::connect(w, &QPlainTextEdit::textChanged, w, [w, follow] { follow(w->toPlainText()); });
            return w;
        }
        auto* w = new QLineEdit(parentWidget);
        w->setFont(font);
        w->setReadOnly((style.InputType & EditInputType::ReadOnly) != 0);
        if (style.InputType & EditInputType::Password)
            w->setEchoMode(QLineEdit::Password);
        if (style.InputType & EditInputType::Digits)
            w->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), w));
        // A limit of 0 or less leaves QLineEdit's own maximum in place.
        if (style.LimitLen > 0)
            w->setMaxLength(style.LimitLen);
        w->setPlaceholderText(GbkToQString(style.Hint));
        QObject::connect(w, &QLineEdit::textChanged, w, follow);
        return w;
    }

    // A field that takes a fixed number of characters (the six digits of a verification code in
    // a 50-pixel field) shows them all: its font is made smaller until they fit.
    void FitLimit(QLineEdit& line)
    {
        // Reads the limit, width and font under the lock and releases it before the widget is
        // touched.
        std::unique_lock lock(mutex);
        const int limit = style.LimitLen;
        // A 50-pixel field leaves 50 - 12 = 38 pixels for the digits.
        const int room = width - 2 * FieldInset;
        const QFont font = ToolkitFont({}, style.FontSize > 0 ? style.FontSize : 13);
        lock.unlock();
        // Limits over 64, and fields with no room, keep their font unfitted.
        if (limit <= 0 || limit > 64 || room <= 0)
            return;
        // The font is fitted to a sample of `limit` zeros, for example six zeros in 38 pixels.
        const QFont fitted = FontFittingWidth(font, QString(limit, QLatin1Char('0')), room);
        if (line.font() != fitted)
            line.setFont(fitted);
    }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        QWidget* widget = view ? view->Widget() : nullptr;
        if (!widget)
            return;
        std::unique_lock lock(mutex);
        const QString value = GbkToQString(text);
        const QColor colour = ArgbColor(style.crText);
        lock.unlock();
        // Which branch runs depends on whether BuildWidget made a single- or multi-line widget.
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            if ((dirty & Dirty::Text) && line->text() != value)
                line->setText(value);
            if (dirty & Dirty::Style)
                SetSheet(*line, EditSheet(QStringLiteral("QLineEdit"), colour));
            // Either a style or a geometry change can change the font size or the room, so both
            // refit.
            if (dirty & (Dirty::Style | Dirty::Geometry))
                FitLimit(*line);
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
            if ((dirty & Dirty::Text) && box->toPlainText() != value)
                box->setPlainText(value);
            if (dirty & Dirty::Style)
                SetSheet(*box, EditSheet(QStringLiteral("QPlainTextEdit"), colour) + ScrollBarStyleSheet());
        }
    }
};

} // namespace

bool Edit::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& text,
                  const EditStyle& style)
{
    auto state = std::make_shared<EditState>(style);
    state->text = text;
    return CreateState(state, parent, x, y, width, height);
}

Argb Edit::TextColor() const
{
    return LookLocked(StateAs<EditState>(), [](const EditState& s) { return s.style.crText; });
}

void Edit::TextColor(Argb colour)
{
    ChangeLocked(StateAs<EditState>(), Dirty::Style, [&](EditState& s) {
        // An unchanged colour returns false from the lambda, while a change returns true.
        if (s.style.crText == colour)
            return false;
        s.style.crText = colour;
        return true;
    });
}

int Edit::LimitLen() const
{
    return LookLocked(StateAs<EditState>(), [](const EditState& s) { return s.style.LimitLen; });
}

int Edit::InputType() const
{
    return LookLocked(StateAs<EditState>(), [](const EditState& s) { return s.style.InputType; });
}
