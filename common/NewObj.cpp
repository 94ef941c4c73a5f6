#include "common/NewObj.h"

#include <mutex>

#include <QPainter>

#include "platform/toolkit/ControlCanvas.h"
#include "platform/toolkit/DecodePicture.h"
#include "platform/toolkit/ToolkitTheme.h"

namespace {
// Pictures are kept at twice the control's size at most: enough for a sharp disc.
constexpr int PictureScale = 2;
constexpr int TransitionFrames = 10;
constexpr int TransitionPeriodMs = 30;
} // namespace

NewObj::~NewObj() { ReleaseOwner(); }

bool NewObj::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& picture,
                    std::optional<Argb> normalColour, std::optional<Argb> hoverColour,
                    std::optional<Argb> pressedColour, std::optional<int> ringWidth)
{
    {
        std::lock_guard lock(m_mutex);
        m_picture = picture;
        m_normal = normalColour.value_or(0xFFFFFFFF);
        m_hover = hoverColour.value_or(0xFFFFFF00);
        m_pressed = pressedColour.value_or(0xFF00FF00);
        m_ringWidth = ringWidth.value_or(2);
        m_round = QImage();
    }
    return BaseControl::Create(parent, x, y, width, height, "NewObj", 1024);
}

std::string NewObj::Image() const
{
    std::lock_guard lock(m_mutex);
    return m_picture;
}

std::string NewObj::Image(const std::string& picture)
{
    {
        std::lock_guard lock(m_mutex);
        if (picture == m_picture)
            return m_picture;
        m_picture = picture;
    }
    BuildRoundImage(picture);
    AnimationFramesAndTimer(TransitionFrames, TransitionPeriodMs);
    Redraw();
    return picture;
}

namespace {

// The picture cut to a circle at the decoded size.
QImage RoundImage(const std::string& picture, const QSize& limit)
{
    const QImage source = DecodePicture(picture, limit);
    if (source.isNull())
        return {};
    QImage round(source.size(), QImage::Format_ARGB32_Premultiplied);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(source));
    painter.drawEllipse(QRect(0, 0, source.width(), source.height()));
    return round;
}

// The last picture made round: a batch of bullet comments shows the same placeholder (and
// often the same avatar) on a hundred controls at once.
struct LastRoundImage {
    std::mutex lock;
    std::string picture;
    QSize limit;
    QImage round;
};

QImage SharedRoundImage(const std::string& picture, const QSize& limit)
{
    static auto* last = new LastRoundImage; // never destroyed: workers may still draw at exit
    {
        std::lock_guard guard(last->lock);
        if (last->limit == limit && last->picture == picture)
            return last->round;
    }
    QImage round = RoundImage(picture, limit);
    std::lock_guard guard(last->lock);
    last->picture = picture;
    last->limit = limit;
    last->round = round;
    return round;
}

} // namespace

void NewObj::BuildRoundImage(const std::string& picture)
{
    const QSize limit(std::max(1, Width()) * PictureScale, std::max(1, Height()) * PictureScale);
    const QImage round = SharedRoundImage(picture, limit);
    std::lock_guard lock(m_mutex);
    m_round = round;
}

Argb NewObj::RingColour(int state) const
{
    std::lock_guard lock(m_mutex);
    return state == ToolkitState::Pressed ? m_pressed : state == ToolkitState::Hover ? m_hover : m_normal;
}

bool NewObj::HasRoundImage() const
{
    std::lock_guard lock(m_mutex);
    return !m_round.isNull();
}

void NewObj::Paint(int state, bool stateGiven)
{
    if (!stateGiven)
        state = ToolkitState::Normal;
    ControlCanvas canvas(*this);
    QPainter* painter = canvas.Painter();
    if (!painter)
        return;
    QImage round;
    int ring = 0;
    {
        std::lock_guard lock(m_mutex);
        round = m_round;
        ring = m_ringWidth;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect disc(1, 1, canvas.Width() - 2, canvas.Height() - 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ArgbColor(RingColour(state)));
    painter->drawEllipse(disc);
    const QRect inner = disc.adjusted(ring, ring, -ring, -ring);
    if (!round.isNull() && inner.width() > 0 && inner.height() > 0)
        painter->drawImage(inner, round);
}

int NewObj::OnMessage(int message, std::int64_t, std::int64_t)
{
    switch (message) {
    case ToolkitMessage::Create:
        BuildRoundImage(Image());
        AlpHitTest(true);
        break;
    case ToolkitMessage::Destroy: {
        std::lock_guard lock(m_mutex);
        m_round = QImage();
        break;
    }
    case ToolkitMessage::Paint:
    case ToolkitMessage::MouseLeft:
        Paint(ToolkitState::Normal);
        break;
    case ToolkitMessage::LButtonDown:
        Paint(ToolkitState::Pressed);
        break;
    case ToolkitMessage::LButtonUp:
    case ToolkitMessage::MouseEntered:
        Paint(ToolkitState::Hover);
        break;
    case ToolkitMessage::TransitionStarts:
        AnimationType(1);
        break;
    case ToolkitMessage::TransitionEnded:
        AnimationFramesAndTimer(0);
        break;
    default:
        break;
    }
    return 0;
}
