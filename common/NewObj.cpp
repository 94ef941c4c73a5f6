#include "common/NewObj.h"

#include <utility>

#include <QGuiApplication>
#include <QtMath>
#include <QPainter>

#include "platform/toolkit/scene/ControlCanvas.h"
#include "platform/toolkit/look/ToolkitTheme.h"

namespace {
constexpr int TransitionFrames = 10;
constexpr int TransitionPeriodMs = 30;
} // namespace

struct NewObj::Delivery
{
    explicit Delivery(NewObj* owner) : control(owner) {}
    std::mutex lock;
    NewObj* control;                // under lock; null once forgotten
    std::atomic<bool> wanted{true}; // read by the decode queue without the lock
};

NewObj::~NewObj()
{
    ForgetDelivery();
    ReleaseOwner();
}

bool NewObj::Create(ToolkitParent parent, int x, int y, int width, int height, const std::string& picture,
                    std::optional<Argb> normalColour, std::optional<Argb> hoverColour,
                    std::optional<Argb> pressedColour, std::optional<int> ringWidth)
{
    std::shared_ptr<Delivery> before;
    {
        std::lock_guard lock(m_mutex);
        m_picture = picture;
        m_bytesKept = true;
        m_key = KeyOfPicture(picture);
        m_normal = normalColour.value_or(0xFFFFFFFF);
        m_hover = hoverColour.value_or(0xFFFFFF00);
        m_pressed = pressedColour.value_or(0xFF00FF00);
        m_ringWidth = ringWidth.value_or(2);
        m_round = {};
        m_started = false;
        before = std::exchange(m_delivery, nullptr);
    }
    Forget(before);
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

bool NewObj::SameBytesLocked(const std::string& picture) const
{
    return m_bytesKept ? picture == m_picture : KeyOfPicture(picture) == m_key;
}

std::string NewObj::Image(const std::string& picture)
{
    {
        std::lock_guard lock(m_mutex);
        if (SameBytesLocked(picture))
            return m_picture;
        m_picture = picture;
        m_bytesKept = true;
        m_key = KeyOfPicture(picture);
    }
    if (StartRoundImage(picture)) {
        AnimationFramesAndTimer(TransitionFrames, TransitionPeriodMs);
        Redraw();
    }
    return picture;
}

QSize NewObj::PictureLimit() const
{
    const qreal scale = m_pixelRatio.load();
    return {std::max(1, qCeil(Width() * scale)), std::max(1, qCeil(Height() * scale))};
}

void NewObj::BuildRoundImage(const std::string& picture)
{
    StartRoundImage(picture);
}

bool NewObj::StartRoundImage(const std::string& picture)
{
    auto delivery = std::make_shared<Delivery>(this);
    std::shared_ptr<Delivery> before;
    {
        std::lock_guard lock(m_mutex);
        before = std::exchange(m_delivery, delivery);
        m_started = true;
    }
    Forget(before);
    if (picture.empty()) {
        std::lock_guard lock(m_mutex);
        if (m_delivery == delivery) {
            m_round = {};
            m_delivery.reset();
        }
        return true;
    }
    // Every picture is decoded on a decode thread while the window and the caller go on: a
    // header that says 60 x 60 or 16 x 16 tells nothing of the text, or the other picture, the
    // file may hold (PictureFile), and a caller may hold a lock (the song change, the page's
    // layout) that the window waits for.
    const QSize limit = PictureLimit();
    QueueDecode([delivery] { return delivery->wanted.load(); },
                [delivery, picture, limit] {
                    QImage round = MakeRoundPicture(picture, limit);
                    std::lock_guard guard(delivery->lock);
                    if (delivery->control)
                        delivery->control->TakeRoundImage(delivery, std::move(round));
                });
    return false;
}

void NewObj::TakeRoundImage(const std::shared_ptr<Delivery>& delivery, QImage round)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_delivery != delivery)
            return;
        m_round = std::move(round);
        m_delivery.reset();
    }
    AnimationFramesAndTimer(TransitionFrames, TransitionPeriodMs);
    Redraw();
}

void NewObj::ForgetDelivery()
{
    std::shared_ptr<Delivery> before;
    {
        std::lock_guard lock(m_mutex);
        before = std::exchange(m_delivery, nullptr);
    }
    Forget(before);
}

QImage NewObj::MakeRoundImage(const std::string& picture) const
{
    return MakeRoundPicture(picture, PictureLimit());
}

void NewObj::ShowRoundImage(const std::string& picture, QImage round)
{
    std::shared_ptr<Delivery> before;
    {
        std::lock_guard lock(m_mutex);
        if (SameBytesLocked(picture))
            return;
        std::string().swap(m_picture);
        m_bytesKept = false;
        m_key = KeyOfPicture(picture);
        m_round = std::move(round);
        m_started = true;
        before = std::exchange(m_delivery, nullptr);
    }
    Forget(before);
    AnimationFramesAndTimer(TransitionFrames, TransitionPeriodMs);
    Redraw();
}

bool NewObj::Shows(const std::string& picture) const
{
    std::lock_guard lock(m_mutex);
    return SameBytesLocked(picture);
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

bool NewObj::DecodePending() const
{
    std::lock_guard lock(m_mutex);
    return m_delivery != nullptr;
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
    case ToolkitMessage::Create: {
        // A control made on a worker is built here later: bytes given to it meanwhile (a tile's
        // picture just fetched) were made round, or queued, where they were given; building them
        // again would decode them a second time, on the window's thread.
        bool started = false;
        {
            std::lock_guard lock(m_mutex);
            started = m_started;
        }
        if (!started)
            BuildRoundImage(Image());
        AlpHitTest(true);
        break;
    }
    case ToolkitMessage::Destroy: {
        ForgetDelivery();
        std::lock_guard lock(m_mutex);
        m_round = {};
        break;
    }
    case ToolkitMessage::Paint:
    case ToolkitMessage::MouseLeft: Paint(ToolkitState::Normal); break;
    case ToolkitMessage::LButtonDown: Paint(ToolkitState::Pressed); break;
    case ToolkitMessage::LButtonUp:
    case ToolkitMessage::MouseEntered: Paint(ToolkitState::Hover); break;
    case ToolkitMessage::TransitionStarts: AnimationType(1); break;
    case ToolkitMessage::TransitionEnded: AnimationFramesAndTimer(0); break;
    default: break;
    }
    return 0;
}

void NewObj::Forget(const std::shared_ptr<Delivery>& delivery)
{
    if (!delivery)
        return;
    delivery->wanted = false;
    std::lock_guard guard(delivery->lock);
    delivery->control = nullptr;
}
