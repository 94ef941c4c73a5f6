/*
 * A picture-based slider: Create decodes the track and three thumb pictures, ThumbRectLocked
 * places the thumb from the 0 to 100 value, the mouse cases of OnMessage and DragStep move it and
 * report changes, and Paint draws the nine-grid track, the thumb picture for the current state and
 * the animated note. All state sits behind m_mutex; the change handler is copied out and called
 * only after the lock is released. The Create message starts a timer that advances the note frame
 * every 80 ms.
 */
#include "common/huakuaitiao.h"

#include <cmath>
#include <utility>

#include <QPainter>

#include "common/ResourceBytes.h"
#include "platform/toolkit/scene/ControlCanvas.h"
#include "platform/toolkit/look/OwnPictures.h"

namespace {

// Timer period for advancing the note frame; after FrameCount frames it wraps back to 0.
constexpr int FramePeriodMs = 80;
constexpr int FrameCount = 9;
// Slack for the thumb hit test and the value clamp: values within it of 0 or 100 are left as they
// are.
constexpr double Tolerance = 0.0000001;
// Size limit passed to DecodeAnyPicture for every picture of the slider.
const QSize PictureLimit(512, 512);

// Two opposite margins that together exceed the length they divide are shrunk in proportion,
// so they meet without overlapping: margins of 5 and 5 on a 5 px picture are 2.5 and 2.5.
std::pair<double, double> FitMargins(double first, double second, double length)
{
    first = std::max(0.0, first);
    second = std::max(0.0, second);
    const double sum = first + second;
    // Nothing is shrunk when the margins fit, or when both are zero, which also keeps the division
    // below from dividing by zero.
    if (sum <= length || sum <= 0)
        return {first, second};
    // A negative length scales both margins to 0.
    const double scale = std::max(0.0, length) / sum;
    return {first * scale, second * scale};
}

// Draws a picture into a rectangle as a nine-grid: corners unscaled, edges and
// centre stretched. The whole target is covered.
void DrawNineGrid(QPainter& painter, const QImage& picture, const QRectF& target, const std::array<float, 4>& m)
{
    if (picture.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    const double w = picture.width();
    const double h = picture.height();
    // Margins are fitted to the picture first, then fitted again to the target, so the corners of
    // a small target shrink too: margins 8 and 8 on a 10 px wide target become 5 and 5.
    const auto [left, right] = FitMargins(m[0], m[2], w);
    const auto [top, bottom] = FitMargins(m[1], m[3], h);
    // Column edges in the picture: left margin, stretched middle, right margin.
    const double sx[] = {0, left, w - right, w};
    const double sy[] = {0, top, h - bottom, h};
    const auto [tl, tr] = FitMargins(left, right, target.width());
    const auto [tt, tb] = FitMargins(top, bottom, target.height());
    const double tx[] = {target.left(), target.left() + tl, target.right() - tr, target.right()};
    const double ty[] = {target.top(), target.top() + tt, target.bottom() - tb, target.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF source(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            const QRectF to(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
            // Empty cells, such as a middle column when the margins fill the whole picture, are
            // skipped.
            if (source.width() > 0 && source.height() > 0 && to.width() > 0 && to.height() > 0)
                painter.drawImage(to, picture, source);
        }
    }
}

QImage NotePicture()
{
    // Decoded once on first use and shared by every slider; returned by value, and QImage shares
    // its data.
    static const QImage note = DecodeOwnPicture(ResourceBytes("slider/note.png"));
    return note;
}

} // namespace

huakuaitiao::~huakuaitiao()
{
    ReleaseOwner();
}

bool huakuaitiao::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& background,
                         const std::array<int, 4>& margins, const std::string& normalThumb,
                         const std::string& hoverThumb, const std::string& pressedThumb, float value)
{
    {
        std::lock_guard lock(m_mutex);
        // Under the lock, since Paint and the mouse handlers read these pictures and sizes.
        m_background = DecodeAnyPicture(background, PictureLimit);
        for (std::size_t i = 0; i < 4; ++i)
            m_margins[i] = float(margins[i]);
        m_backgroundHeight = m_background.height();
        m_thumbs[0] = DecodeAnyPicture(normalThumb, PictureLimit);
        m_thumbs[1] = DecodeAnyPicture(hoverThumb, PictureLimit);
        m_thumbs[2] = DecodeAnyPicture(pressedThumb, PictureLimit);
        // The thumb size comes from the normal picture only; the hover and pressed pictures are
        // drawn centred on the same rectangle.
        m_thumbWidth = m_thumbs[0].width();
        m_thumbHeight = m_thumbs[0].height();
        // With width 200 and a 20 px thumb the track is 180, so value 50 puts the thumb's left
        // edge at 90.
        m_trackWidth = width - m_thumbWidth;
        m_value = value;
        m_dragging = false;
        m_frame = 0;
        m_thumbState = 0;
    }
    // The control is 10 px taller than asked; thumb and track are centred vertically in that
    // height.
    return BaseControl::Create(parent, x, y, width, height + 10, "huakuaitiao", 2145);
}

float huakuaitiao::Value() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

void huakuaitiao::Value(float value)
{
    {
        std::lock_guard lock(m_mutex);
        // Outside updates are dropped while dragging, so the thumb stays under the mouse.
        if (m_dragging)
            return;
        m_value = value;
        ThumbRectLocked();
        // Puts the thumb back to its normal picture, and makes it drawable even before the Create
        // message.
        m_thumbState = 1;
    }
    // Called after the lock is released; Paint takes the same non-recursive mutex.
    Redraw();
}

void huakuaitiao::SetChangeHandler(std::function<void(int)> handler)
{
    std::lock_guard lock(m_mutex);
    m_changeHandler = std::move(handler);
}

void huakuaitiao::ThumbRect()
{
    std::lock_guard lock(m_mutex);
    ThumbRectLocked();
}

void huakuaitiao::ThumbRectLocked()
{
    // The thumb stays on the track whatever value it is given: a value outside 0 to 100 (a stream
    // position past its stated length, a volume edited by hand in the settings) would draw it past
    // the control's edge, out of sight and out of the mouse's reach.
    const int track = std::max(0, m_trackWidth);
    // Value 50 on a 180 px track gives 90; value 130 gives 234 and is clamped to 180; a negative
    // value is clamped to 0.
    const double at = std::trunc(double(m_value) / 100.0 * track);
    const double x = std::clamp(at, 0.0, double(track));
    // Vertically centred in the control's height, truncated to whole pixels.
    const double y = std::trunc((Height() - m_thumbHeight) / 2.0);
    m_thumb = QRectF(x, y, m_thumbWidth, m_thumbHeight);
}

bool huakuaitiao::InThumbLocked(int x, int y) const
{
    // Left and top edges count as inside, right and bottom edges do not, each widened by
    // Tolerance.
    return x >= m_thumb.left() - Tolerance && y >= m_thumb.top() - Tolerance &&
           x < m_thumb.left() + m_thumb.width() + Tolerance && y < m_thumb.top() + m_thumb.height() + Tolerance;
}

QRectF huakuaitiao::ThumbRectangle() const
{
    std::lock_guard lock(m_mutex);
    return m_thumb;
}

int huakuaitiao::ThumbState() const
{
    std::lock_guard lock(m_mutex);
    return m_thumbState;
}

int huakuaitiao::Frame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

bool huakuaitiao::Dragging() const
{
    std::lock_guard lock(m_mutex);
    return m_dragging;
}

int huakuaitiao::TrackWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_trackWidth;
}

void huakuaitiao::DragStep(int x, int y)
{
    std::function<void(int)> notify;
    int notified = 0;
    {
        std::lock_guard lock(m_mutex);
        // With no thumb held, a move only switches between hover (2) and normal (1).
        if (!m_dragging) {
            if (InThumbLocked(x, y)) {
                m_grabX = x - int(m_thumb.left());
                m_grabY = y - int(m_thumb.top());
                m_thumbState = 2;
            } else {
                m_thumbState = 1;
            }
            return;
        }
        // Kept so that only a real change is reported.
        const float old = m_value;
        // A track no wider than the thumb leaves nothing to slide along.
        double value = m_trackWidth > 0 ? double(x - m_grabX) / m_trackWidth * 100.0 : 0.0;
        // The value follows the thumb's left edge, with the grab offset keeping the pressed point
        // under the mouse: grab 5, x 95 and track 180 give 50, and x 300 is clamped to 100.
        if (value < -Tolerance)
            value = 0;
        if (value > 100.0 + Tolerance)
            value = 100;
        m_value = float(value);
        // The handler is copied and called after the lock is released, so a handler that calls
        // back into the slider does not block on m_mutex; it gets the integer part, 50 for 50.7.
        if (m_value != old && m_changeHandler) {
            notify = m_changeHandler;
            notified = int(m_value);
        }
        // The pressed picture stays during the whole drag.
        m_thumbState = 3;
        ThumbRectLocked();
    }
    if (notify)
        notify(notified);
}

void huakuaitiao::Paint()
{
    ControlCanvas canvas(*this);
    QPainter* painter = canvas.Painter();
    if (!painter)
        return;
    const QImage note = NotePicture();
    std::lock_guard lock(m_mutex);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const double width = canvas.Width();
    const double height = canvas.Height();
    // The track runs from half a thumb in from each side, so the thumb's centre sits on it at both
    // ends, and it is centred vertically.
    DrawNineGrid(
        *painter, m_background,
        QRectF(m_thumbWidth / 2.0, (height - m_backgroundHeight) / 2.0, width - m_thumbWidth, m_backgroundHeight),
        m_margins);
    // State 0 draws no thumb; states 1 to 3 pick the normal, hover or pressed picture.
    if (m_thumbState >= 1 && m_thumbState <= 3) {
        const QImage& thumb = m_thumbs[m_thumbState - 1];
        if (!thumb.isNull()) {
            // Each picture is centred on the thumb rectangle, whatever its own size.
            const QPointF at = m_thumb.center() - QPointF(thumb.width() / 2.0, thumb.height() / 2.0);
            painter->drawImage(at, thumb);
        }
    }
    if (!note.isNull()) {
        // The note shrinks by a pixel a frame and moves up and left from the thumb's corner: a 32
        // by 32 note is 20 px square one pixel out at frame 0 and 12 px nine pixels out at frame
        // 8.
        const int size = note.width() / 2 - m_frame + 4;
        const QRect target(int(m_thumb.left()) - (m_frame + 1), int(m_thumb.top()) - (m_frame + 1), size,
                           note.height() / 2 - m_frame + 4);
        if (size > 0)
            painter->drawImage(target, note);
    }
}

int huakuaitiao::OnMessage(int message, std::int64_t, std::int64_t lParam)
{
    // Decoded for every message; only the mouse cases use them.
    const int x = MouseParamX(lParam);
    const int y = MouseParamY(lParam);
    switch (message) {
    // The thumb becomes visible at the value's position; the lock is released before the timer
    // starts.
    case ToolkitMessage::Create: {
        std::lock_guard lock(m_mutex);
        m_thumbState = 1;
        ThumbRectLocked();
    }
        StartTimer(FramePeriodMs);
        break;
    case ToolkitMessage::Destroy: StopTimer(); break;
    case ToolkitMessage::Paint: Paint(); break;
    case ToolkitMessage::Timer: {
        std::lock_guard lock(m_mutex);
        // Frames run from 0 to 8 and wrap; each tick repaints.
        m_frame = (m_frame + 1) % FrameCount;
    }
        Paint();
        break;
    case ToolkitMessage::LButtonDown: {
        bool hit = false;
        {
            std::lock_guard lock(m_mutex);
            // A press outside the thumb does nothing: the thumb does not jump to the clicked
            // point.
            hit = InThumbLocked(x, y);
            if (hit) {
                m_dragging = true;
                // Offset from the thumb's corner, which DragStep uses to keep the grabbed point
                // under the mouse.
                m_grabX = x - int(m_thumb.left());
                m_grabY = y - int(m_thumb.top());
                m_thumbState = 3;
            }
        }
        if (hit)
            Paint();
        break;
    }
    case ToolkitMessage::LButtonUp: {
        std::lock_guard lock(m_mutex);
        // Any release ends a drag and returns the thumb to normal, even when the press was not on
        // the thumb.
        m_dragging = false;
        m_thumbState = 1;
    }
        Paint();
        break;
    case ToolkitMessage::MouseMove:
        // Every move repaints, whether or not anything changed.
        DragStep(x, y);
        Paint();
        break;
    case ToolkitMessage::MouseLeft: {
        bool changed = false;
        {
            std::lock_guard lock(m_mutex);
            // A drag in progress stays held; only the picture goes back to normal, and a repaint
            // happens only when it was not normal already.
            changed = m_thumbState != 1;
            if (changed)
                m_thumbState = 1;
        }
        if (changed)
            Paint();
        break;
    }
    default: break;
    }
    return 0;
}
