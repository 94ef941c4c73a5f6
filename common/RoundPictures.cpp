#include "common/RoundPictures.h"

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QPainter>

#include "common/Threads.h"
#include "common/UiThread.h"
#include "platform/toolkit/look/OwnPictures.h"

namespace {

constexpr int DecodesAtOnce = 2;

std::atomic<int> MadeOnUiThread{0};

struct Job
{
    std::function<bool()> wanted;
    std::function<void()> run;
};

struct Decodes
{
    std::mutex lock;
    std::condition_variable slotFreed;
    std::condition_variable queued;
    int running = 0;                 // decodes under way, on the decode threads and on workers
    bool closed = false;             // the application object has ended, and the picture plug-ins with it
    QCoreApplication* app = nullptr; // the one whose end is arranged
    std::deque<Job> jobs;
    int threads = 0;
    // The last picture made round.
    PictureKey lastKey;
    QSize lastLimit;
    QImage lastRound;
};

Decodes& State()
{
    static auto* decodes = new Decodes; // never destroyed: workers may still decode at exit
    return *decodes;
}

// The picture plug-ins go with the application object: its end waits for the decodes under way
// and drops those not begun.
void EndDecodes()
{
    Decodes& d = State();
    std::deque<Job> dropped;
    std::unique_lock guard(d.lock);
    d.closed = true;
    dropped.swap(d.jobs);
    d.slotFreed.notify_all();
    d.slotFreed.wait(guard, [&] { return d.running == 0; });
}

// Under d.lock.
void ArrangeEnd(Decodes& d)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app != d.app) {
        d.app = app;
        d.closed = false;
        qAddPostRoutine(EndDecodes);
    }
}

// Takes part in the decodes under way once one of them is free. False once the application has
// ended or the calling worker is stopped.
bool EnterDecode(Decodes& d)
{
    std::unique_lock guard(d.lock);
    ArrangeEnd(d);
    while (!d.closed && d.running >= DecodesAtOnce) {
        d.slotFreed.wait_for(guard, std::chrono::milliseconds(50));
        if (WorkerStopped())
            return false;
    }
    if (d.closed)
        return false;
    ++d.running;
    return true;
}

void LeaveDecode(Decodes& d)
{
    std::lock_guard guard(d.lock);
    --d.running;
    d.slotFreed.notify_all();
}

bool FindLast(Decodes& d, const PictureKey& key, const QSize& limit, QImage& round)
{
    std::lock_guard guard(d.lock);
    if (d.lastKey != key || d.lastLimit != limit)
        return false;
    round = d.lastRound;
    return true;
}

// The picture cut to a circle at the decoded size.
QImage RoundImage(const std::string& picture, const QSize& limit)
{
    const QImage source = DecodeAnyPicture(picture, limit);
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

void DecodeThread()
{
    Decodes& d = State();
    for (;;) {
        Job job;
        {
            std::unique_lock guard(d.lock);
            d.queued.wait(guard, [&] { return !d.jobs.empty(); });
            job = std::move(d.jobs.front());
            d.jobs.pop_front();
        }
        if (job.wanted())
            job.run();
    }
}

} // namespace

PictureKey KeyOfPicture(std::string_view bytes)
{
    return {bytes.size(), std::hash<std::string_view>{}(bytes)};
}

QImage MakeRoundPicture(const std::string& bytes, const QSize& limit)
{
    if (bytes.empty())
        return {};
    Decodes& d = State();
    const PictureKey key = KeyOfPicture(bytes);
    QImage round;
    if (FindLast(d, key, limit, round))
        return round;
    if (!EnterDecode(d))
        return {};
    // Another may have made it while this one waited.
    if (!FindLast(d, key, limit, round)) {
        if (IsUiThread())
            ++MadeOnUiThread;
        round = RoundImage(bytes, limit);
    }
    LeaveDecode(d);
    std::lock_guard guard(d.lock);
    d.lastKey = key;
    d.lastLimit = limit;
    d.lastRound = round;
    return round;
}

int RoundPicturesMadeOnUiThread()
{
    return MadeOnUiThread.load();
}

void QueueDecode(std::function<bool()> wanted, std::function<void()> job)
{
    Decodes& d = State();
    std::vector<Job> dropped; // let go after the lock
    std::lock_guard guard(d.lock);
    ArrangeEnd(d);
    if (d.closed)
        return;
    for (auto it = d.jobs.begin(); it != d.jobs.end();) {
        if (it->wanted()) {
            ++it;
            continue;
        }
        dropped.push_back(std::move(*it));
        it = d.jobs.erase(it);
    }
    d.jobs.push_back({std::move(wanted), std::move(job)});
    if (d.threads < DecodesAtOnce) {
        ++d.threads;
        // A thread of the program, not a caller's worker: it serves every caller's decodes for the
        // rest of the run, so no caller's stop may end it; a job no one wants any more (its picture
        // replaced, its control gone) is skipped by its `wanted`.
        std::thread(DecodeThread).detach();
    }
    d.queued.notify_one();
}
