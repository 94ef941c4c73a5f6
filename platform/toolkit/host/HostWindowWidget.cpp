/*
 * Implements the frameless host window: a QWidget that paints its own rounded backdrop and
 * caption, hosts the toolkit's controls through m_controls, and mirrors its geometry, visibility
 * and window state into a shared WindowState. Other threads change the WindowState under its mutex
 * and mark it dirty, and WindowState::Apply then carries the changes out on the widget. Caption
 * buttons are ordinary registered controls, rebuilt from the attribute bits. Painting reuses a
 * cached backdrop image that is rebuilt only when the size or a field of the look changes.
 */
#include "platform/toolkit/host/HostWindowWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include "platform/system/WindowRoutines.h"
#include "platform/toolkit/host/CaptionButtonState.h"
#include "platform/toolkit/ToolkitEvents.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/OwnPictures.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"

namespace {

// Height of the top band, which holds the icon, title and buttons and from which the window can be
// dragged.
constexpr int CaptionHeight = 30;
constexpr int CaptionButtonWidth = 28;
constexpr int CaptionButtonHeight = 24;
// Caption buttons from the right edge leftwards.
constexpr int CaptionOrder[] = {CaptionButton::Close,   CaptionButton::Max, CaptionButton::Min,   CaptionButton::Menu,
                                CaptionButton::Setting, CaptionButton::Skn, CaptionButton::Report};
// The largest background picture kept in memory.
const QSize BackgroundLimit(2048, 2048);

} // namespace

// Sets the flags, focus and geometry first, then records the final position and size in the state
// under its lock, so that the state starts out equal to the widget.
HostWindowWidget::HostWindowWidget(const HostWindowOptions& options, std::shared_ptr<WindowState> state)
    : QWidget(nullptr), m_state(std::move(state))
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (options.toolWindow)
        flags |= Qt::Tool;
    if (options.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    // A translucent window lets the backdrop's rounded corners show what lies beneath; closing the
    // window deletes the widget.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ShownText(GbkToQString(options.title), 1000));
    setFont(ToolkitFont());
    // The window itself holds the keyboard focus until the listener clicks into an edit, so
    // that opening the window, or hiding the edit that had it, never puts the focus into an
    // edit of its own accord (an edit's hint goes away when it takes the focus).
    setFocusPolicy(Qt::ClickFocus);
    HoldFocus();
    // Custom controls follow the mouse while no button is held (hover looks, sliders).
    setMouseTracking(true);
    QRect area(0, 0, 1280, 800);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // An unset coordinate centres the window in the work area: for an area of 1920 by 1040 at the
    // origin and a width of 380, x is (1920 - 380) / 2 = 770.
    const int x = options.x == INT_MIN ? area.x() + (area.width() - options.width) / 2 : options.x;
    const int y = options.y == INT_MIN ? area.y() + (area.height() - options.height) / 2 : options.y;
    // Negative sizes become 0, and the position is kept as computed.
    setGeometry(x, y, std::max(0, options.width), std::max(0, options.height));
    m_controls.Resize(size());
    std::lock_guard lock(m_state->mutex);
    m_state->title = options.title;
    m_state->x = x;
    m_state->y = y;
    m_state->width = width();
    m_state->height = height();
}

HostWindowWidget::~HostWindowWidget() = default;

// Takes a snapshot under the lock and releases it before touching the widget. The exchange
// consumes a show request, so it runs once and brings the open effect; other visibility changes
// only set visibility. A background change applies the icon itself, so the icon is never applied
// twice.
void WindowState::Apply(unsigned dirty)
{
    HostWindowWidget* w = widget;
    if (!w)
        return;
    std::unique_lock lock(mutex);
    const QString caption = (dirty & WindowDirty::Title) ? ShownText(GbkToQString(title), 1000) : QString();
    const QRect geometry(x, y, width, height);
    const bool shown = wantVisible;
    const bool showNow = (dirty & WindowDirty::Show) && std::exchange(showRequested, false);
    const int effect = showEffect;
    lock.unlock();
    // Qt calls back (move, resize and show events) while we apply: never hold the lock here. The
    // window is placed and dressed before it shows.
    if (dirty & WindowDirty::Title) {
        w->setWindowTitle(caption);
        w->update();
    }
    // setGeometry is skipped when nothing moved, which spares needless move and resize events.
    if ((dirty & WindowDirty::Geometry) && w->geometry() != geometry)
        w->setGeometry(geometry);
    if (dirty & WindowDirty::Background)
        w->ApplyBackground();
    else if (dirty & WindowDirty::Icon)
        w->ApplyIcon();
    if (showNow)
        w->ShowWithEffect(effect);
    else if (dirty & (WindowDirty::Visible | WindowDirty::Show))
        w->setVisible(shown);
}

// Rebuilds the caption buttons from the bound captionbtn bits, then applies the background.
void HostWindowWidget::ApplyAttributes()
{
    MakeCaptionButtons(LookLocked(m_state, [](const WindowState& s) { return s.attributes.captionbtn; }));
    ApplyBackground();
}

void HostWindowWidget::ApplyBackground()
{
    const std::string picture = LookLocked(m_state, [](const WindowState& s) { return s.attributes.background; });
    // The picture is decoded at no more than BackgroundLimit; clearing the backdrop makes the next
    // paint rebuild it with the new picture.
    m_background = DecodeAnyPicture(picture, BackgroundLimit);
    m_backdrop = QImage();
    ApplyIcon();
    update();
}

void HostWindowWidget::ApplyIcon()
{
    const std::string icon = ReadLocked(m_state, &WindowState::icon);
    // The same picture names the window to the taskbar and the window switcher; the caption
    // draws it from at most 64 pixels.
    const QImage large = DecodeAnyPicture(icon, QSize(256, 256));
    // The caption copy fits within 64 by 64 and keeps its aspect, so 256 by 128 becomes 64 by 32,
    // and smaller icons are kept as they are. A picture that fails to decode clears the window
    // icon.
    m_icon = large.width() > 64 || large.height() > 64
                 ? large.scaled(QSize(64, 64), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 : large;
    setWindowIcon(large.isNull() ? QIcon() : QIcon(QPixmap::fromImage(large)));
    // Only the caption band shows the icon, so only that band is repainted.
    update(0, 0, width(), CaptionHeight);
}

void HostWindowWidget::HoldFocus()
{
    // Takes the focus back when no child has it, or when the child that has it is hidden.
    if (!focusWidget() || !focusWidget()->isVisible())
        setFocus(Qt::OtherFocusReason);
}

bool HostWindowWidget::focusNextPrevChild(bool next)
{
    // Qt moves the focus on when the focused control is hidden or disabled: it goes back to
    // the window instead of into the next edit. Tab from a working edit still moves along.
    QWidget* current = QApplication::focusWidget();
    if (!current || current == this || !current->isVisible() || !current->isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void HostWindowWidget::MakeCaptionButtons(int bits)
{
    // The old button handles are taken out of the state in one locked step and unregistered, and
    // their views are deleted here.
    const auto old = LookLocked(m_state, [](WindowState& s) { return std::exchange(s.captionButtons, {}); });
    for (auto& [bit, handle] : old)
        UnregisterControl(handle);
    for (auto& [bit, view] : m_captionViews)
        delete view.data();
    m_captionViews.clear();
    // Buttons are made in CaptionOrder, one for each bit that is set. Each is registered before
    // Build, so it already has a handle; its view is kept here and its handle in the state, where
    // LayOutCaption finds it.
    for (int bit : CaptionOrder) {
        if (!(bits & bit))
            continue;
        auto button = std::make_shared<CaptionButtonState>(bit);
        button->parent = m_state->handle;
        button->width = CaptionButtonWidth;
        button->height = CaptionButtonHeight;
        RegisterControl(button);
        button->Build();
        m_captionViews[bit] = button->view;
        LookLocked(m_state, [&](WindowState& s) { s.captionButtons[bit] = button->handle; });
    }
    LayOutCaption();
}

void HostWindowWidget::LayOutCaption()
{
    // Works right to left, starting 6 pixels inside the edge: each present button takes 28 pixels
    // plus a 2-pixel gap, and absent ones leave no hole. At width 380 with all buttons, Close sits
    // at x 346, Max at 316 and Min at 286; y is (30 - 24) / 2 + 1 = 4.
    int right = width() - 6;
    for (int bit : CaptionOrder) {
        auto it = m_captionViews.find(bit);
        if (it == m_captionViews.end() || !it->second)
            continue;
        right -= CaptionButtonWidth;
        // Placed as any control is, through its state: the view takes its place from there.
        const EngineHandle handle = LookLocked(m_state, [bit](WindowState& w) { return w.captionButtons[bit]; });
        ChangeLocked(FindControl(handle), Dirty::Geometry, [right](ControlState& button) {
            button.x = right;
            button.y = (CaptionHeight - CaptionButtonHeight) / 2 + 1;
        });
        right -= 2;
    }
}

// What the backdrop depends on, besides the pictures and the size.
struct HostWindowWidget::BackdropLook
{
    // filltype 2 falls to the cover fill in PaintBackdrop, and alp 255 is opaque.
    int captionbtn = 0;
    int filltype = 2;
    std::optional<Argb> crbackground;
    int alp = 255;
    int rectround = 0;
};

// Paints the whole window into one image: the background colour, then the picture, both clipped to
// the rounded shape and dimmed by alp, then the caption band and a border.
QImage HostWindowWidget::PaintBackdrop(const BackdropLook& a, double radius)
{
    QImage backdrop(size(), QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(Qt::transparent);
    QPainter p(&backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // alp is clamped to 0..255 and scales the colour, the picture, the band and the border alike.
    const double opacity = std::clamp(a.alp, 0, 255) / 255.0;
    p.setClipPath(shape);
    p.setOpacity(opacity);
    p.fillRect(rect(), a.crbackground ? ArgbColor(*a.crbackground) : Theme::WindowBackground());
    if (!m_background.isNull()) {
        // 0 draws the picture at its natural size from the corner, 1 tiles it and 3 stretches it
        // to the window; 2 and any other value cover the window.
        switch (a.filltype) {
        case 0: p.drawImage(0, 0, m_background); break;
        case 1: p.fillRect(rect(), QBrush(m_background)); break;
        case 3: p.drawImage(rect(), m_background); break;
        default: {
            // Scaled to cover the window, centred: the part of the picture the window shows is
            // scaled once, straight onto the backdrop.
            const QSizeF shown = QSizeF(size()).scaled(QSizeF(m_background.size()), Qt::KeepAspectRatio);
            const QRectF part(
                QPointF((m_background.width() - shown.width()) / 2, (m_background.height() - shown.height()) / 2),
                shown);
            p.drawImage(QRectF(rect()), m_background, part);
            break;
        }
        }
    }
    p.setOpacity(1.0);
    if (a.captionbtn != 0 && opacity > 0) {
        // A frosted band keeps the caption legible on any picture.
        QLinearGradient band(0, 0, 0, CaptionHeight);
        band.setColorAt(0, QColor(255, 255, 255, int(190 * opacity)));
        band.setColorAt(1, QColor(255, 255, 255, int(120 * opacity)));
        p.fillRect(QRect(0, 0, width(), CaptionHeight), band);
    }
    // The border is drawn with clipping off, half a pixel inside the edge, and only when the
    // corners are rounded.
    if (opacity > 0 && radius > 0) {
        p.setClipping(false);
        p.setPen(QPen(QColor(0, 0, 0, int(38 * opacity)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    return backdrop;
}

void HostWindowWidget::paintEvent(QPaintEvent* event)
{
    BackdropLook a;
    std::string title;
    {
        std::lock_guard lock(m_state->mutex);
        const WindowAttributes& bound = m_state->attributes;
        // An unbound window has no caption, whatever its attributes say; everything needed is
        // copied out, so painting runs without the lock.
        a = {m_state->bound ? bound.captionbtn : 0, bound.filltype, bound.crbackground, bound.alp, bound.rectround};
        title = m_state->title;
    }
    QPainter p(this);
    // A fully transparent window without a caption (the bullet band) shows nothing of its own:
    // its backing store is cleared already, and it repaints where its comments move.
    if (a.alp > 0 || a.captionbtn != 0)
        PaintOwnLooks(p, event->rect(), a, title);
    // Controls always paint, over the backdrop.
    m_controls.Paint(p, event->region());
}

void HostWindowWidget::PaintOwnLooks(QPainter& p, const QRect& dirty, const BackdropLook& a, const std::string& title)
{
    // A maximised window has square corners, and a negative rectround counts as 0.
    const double radius = isMaximized() ? 0 : std::max(0, a.rectround);
    // The backdrop is painted once per size and look: children repaint often (a slider's
    // animation, a clock label), and each of their repaints shows the backdrop beneath them.
    const auto look = std::make_tuple(size(), radius, a.captionbtn, a.filltype, a.crbackground, a.alp);
    if (m_backdrop.size() != size() || look != m_backdropLook) {
        m_backdrop = PaintBackdrop(a, radius);
        m_backdropLook = look;
    }
    // Only the dirty rectangle of the cached backdrop is copied.
    p.drawImage(dirty.topLeft(), m_backdrop, dirty);
    if (!dirty.intersects(QRect(0, 0, width(), CaptionHeight)))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int left = 10;
    // Uses the decoded icon, else the window icon, else an accent dot.
    if (a.captionbtn & CaptionButton::Icon) {
        const QRectF iconRect(left, (CaptionHeight - 18) / 2.0, 18, 18);
        if (!m_icon.isNull()) {
            p.drawImage(iconRect, m_icon);
        } else if (!windowIcon().isNull()) {
            windowIcon().paint(&p, iconRect.toRect());
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::Accent());
            p.drawEllipse(iconRect.adjusted(2, 2, -2, -2));
        }
        left += 24;
    }
    if (a.captionbtn & CaptionButton::Title) {
        p.setFont(ToolkitFont({}, 13, ToolkitFontStyle::Bold));
        p.setPen(Theme::Text());
        // The title ends 4 pixels before the leftmost caption button, or 8 pixels from the edge
        // when there is none, and is elided to fit.
        int right = width() - 8;
        for (auto& [bit, view] : m_captionViews)
            if (view)
                right = std::min(right, view->Geometry().x() - 4);
        const QRect titleRect(left, 0, std::max(0, right - left), CaptionHeight);
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(ShownText(GbkToQString(title), 1000), Qt::ElideRight, titleRect.width()));
    }
    p.restore();
}

bool HostWindowWidget::event(QEvent* event)
{
    // A tooltip that a control answers stops here; Qt handles any other.
    if (event->type() == QEvent::ToolTip && m_controls.ToolTip(*static_cast<QHelpEvent*>(event)))
        return true;
    return QWidget::event(event);
}

// Controls get the press first, double clicks included; only a left press that they leave can drag
// the window.
void HostWindowWidget::mousePressEvent(QMouseEvent* event)
{
    // Qt hands a double click here too, as a press.
    if (m_controls.Mouse(*event) || event->button() != Qt::LeftButton)
        return;
    // With dragByBackground a drag starts anywhere; otherwise it starts only in the caption band,
    // and only when there are caption bits.
    const bool drag = LookLocked(m_state, [&](const WindowState& s) {
        return s.attributes.dragByBackground || (s.attributes.captionbtn != 0 && event->position().y() < CaptionHeight);
    });
    if (!drag)
        return;
    // The system move is preferred; without it, the press offset is kept for mouseMoveEvent.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void HostWindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_controls.Mouse(*event))
        return;
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void HostWindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag ends on any release, even one that a control takes.
    m_dragging = false;
    m_controls.Mouse(*event);
}

void HostWindowWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_controls.Left();
}

void HostWindowWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_controls.SetFocused(nullptr);
}

void HostWindowWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // While a geometry change is pending, the state keeps its requested position instead of this
    // one in between. The handler is copied under the lock and called after the lock is released.
    const ToolkitHandler handler = LookLocked(m_state, [this](WindowState& s) {
        if (!s.GeometryPending()) {
            s.x = x();
            s.y = y();
        }
        return s.onMove;
    });
    if (handler && !ToolkitEventsBlocked())
        handler();
}

void HostWindowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LookLocked(m_state, [this](WindowState& s) {
        if (!s.GeometryPending()) {
            s.width = width();
            s.height = height();
        }
    });
    // Controls and caption buttons follow the new size.
    m_controls.Resize(size());
    LayOutCaption();
}

void HostWindowWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    HoldFocus();
    StoreLocked(m_state, &WindowState::visible, true);
}

void HostWindowWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    StoreLocked(m_state, &WindowState::visible, isVisible());
}

void HostWindowWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // 0 is normal, 1 minimised and 2 maximised; minimised wins when both hold.
        StoreLocked(m_state, &WindowState::showState, isMinimized() ? 1 : isMaximized() ? 2 : 0);
    }
}

void HostWindowWidget::closeEvent(QCloseEvent* event)
{
    // The close that the finished fade requests passes straight through.
    if (m_closeAnimated) {
        event->accept();
        return;
    }
    const auto [handler, effect] =
        LookLocked(m_state, [](const WindowState& s) { return std::make_pair(s.onClose, s.closeEffect); });
    // A handler that returns 1 cancels the close.
    if (handler && !ToolkitEventsBlocked() && handler() == 1) {
        event->ignore();
        return;
    }
    // The window closes at once when there is no effect, or when the fade would not be seen.
    if (effect == WindowEffect::None || !isVisible() || isMinimized()) {
        event->accept();
        return;
    }
    // Otherwise the close is refused and the window fades out over 160 ms; the end of the
    // animation closes it again, this time through the first branch.
    event->ignore();
    m_closeAnimated = true;
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(160);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] { close(); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void HostWindowWidget::ShowWithEffect(int effect)
{
    // An already visible window, or one with no effect, gets full opacity and a plain show; any
    // other shows transparent and fades in over 220 ms.
    if (effect == WindowEffect::None || isVisible()) {
        setWindowOpacity(1.0);
        show();
        RaiseAndActivate(this);
        return;
    }
    setWindowOpacity(0.0);
    show();
    RaiseAndActivate(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
