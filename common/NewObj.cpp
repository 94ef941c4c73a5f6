#include "common/NewObj.h"

#include <chrono>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtMath>
#include <QPainter>

#include "platform/toolkit/ControlCanvas.h"
#include "platform/toolkit/DecodePicture.h"
#include "platform/toolkit/ToolkitTheme.h"

namespace {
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
        m_round = {};
    }
    // Pictures are kept at the size they are shown in the screen's pixels, no larger: a hundred
    // avatars of a bullet batch at twice their size held a megabyte and a half more.
    if (qGuiApp)
        m_pixelRatio = std::max<qreal>(1, qGuiApp->devicePixelRatio());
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

// Picture files this large (a cover of a thousand pixels) take tens of milliseconds to decode:
// they are decoded on a thread of their own while the window goes on, and the next paint takes
// the result. Smaller ones, the program's own pictures and avatars among them, decode in place.
constexpr std::size_t DecodeApartBytes = 32 * 1024;

// The last picture made round: a batch of bullet comments shows the same placeholder (and
// often the same avatar) on a hundred controls at once. The pending decode is shared too, so
// the hundred wait for one.
struct LastRoundImage {
    std::mutex lock;
    std::string picture;
    QSize limit;
    std::shared_future<QImage> round;
    std::vector<std::shared_future<QImage>> apart; // decodes on threads of their own, maybe running
};

LastRoundImage& Last()
{
    static auto* last = new LastRoundImage; // never destroyed: workers may still draw at exit
    return *last;
}

// A decode apart reads through Qt's picture plug-ins, which go with the application object:
// its end waits for the decodes still running.
void WaitForDecodesApart()
{
    std::vector<std::shared_future<QImage>> apart;
    {
        std::lock_guard guard(Last().lock);
        apart.swap(Last().apart);
    }
    for (const auto& decode : apart)
        decode.wait();
}

std::shared_future<QImage> DecodeApart(LastRoundImage& last, const std::string& picture, const QSize& limit)
{
    static bool waitsAtTheEnd = false; // under last.lock
    if (!waitsAtTheEnd && QCoreApplication::instance()) {
        qAddPostRoutine(WaitForDecodesApart);
        waitsAtTheEnd = true;
    }
    std::erase_if(last.apart, [](const auto& decode) {
        return decode.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    auto decode = std::async(std::launch::async, RoundImage, picture, limit).share();
    last.apart.push_back(decode);
    return decode;
}

std::shared_future<QImage> Ready(QImage image)
{
    std::promise<QImage> done;
    done.set_value(std::move(image));
    return done.get_future().share();
}

std::shared_future<QImage> SharedRoundImage(const std::string& picture, const QSize& limit)
{
    LastRoundImage* last = &Last();
    std::shared_future<QImage> replaced; // let go after the lock: a decode of its own ends first
    std::unique_lock guard(last->lock);
    if (last->limit == limit && last->picture == picture && last->round.valid())
        return last->round;
    if (picture.size() >= DecodeApartBytes) {
        last->picture = picture;
        last->limit = limit;
        replaced = std::exchange(last->round, DecodeApart(*last, picture, limit));
        return last->round;
    }
    guard.unlock();
    std::shared_future<QImage> round = Ready(RoundImage(picture, limit));
    guard.lock();
    last->picture = picture;
    last->limit = limit;
    replaced = std::exchange(last->round, round);
    return round;
}

} // namespace

void NewObj::BuildRoundImage(const std::string& picture)
{
    const qreal scale = m_pixelRatio.load();
    const QSize limit(std::max(1, qCeil(Width() * scale)), std::max(1, qCeil(Height() * scale)));
    std::shared_future<QImage> round = SharedRoundImage(picture, limit);
    std::lock_guard lock(m_mutex);
    m_round = std::move(round);
}

QImage NewObj::RoundImageLocked() const
{
    return m_round.valid() ? m_round.get() : QImage();
}

Argb NewObj::RingColour(int state) const
{
    std::lock_guard lock(m_mutex);
    return state == ToolkitState::Pressed ? m_pressed : state == ToolkitState::Hover ? m_hover : m_normal;
}

bool NewObj::HasRoundImage() const
{
    std::lock_guard lock(m_mutex);
    return !RoundImageLocked().isNull();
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
        round = RoundImageLocked();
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
        m_round = {};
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
