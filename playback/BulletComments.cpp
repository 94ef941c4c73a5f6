#include "playback/BulletComments.h"

#include <algorithm>
#include <chrono>
#include <semaphore>

#include "common/DelayPumping.h"
#include "common/FetchPicture.h"
#include "common/JsonReader.h"
#include "common/NewObj.h"
#include "common/TextUtils.h"
#include "common/UiThread.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/look/ToArgb.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/BulletLayout.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "shell/AppGlobals.h"
#include "shell/ProgramPictures.h"
#include "shell/TimerNames.h"

std::atomic<int> BulletsBusy{0};
SharedValue<std::string> BulletJson;
SharedValue<std::vector<ThreadHandle>> AvatarThreads;

BulletBatch::BulletBatch() = default;
BulletBatch::~BulletBatch() = default;

namespace {

SharedValue<std::shared_ptr<BulletBatch>> CurrentBatch;

// At most this many avatar pictures are fetched at once, and a batch has at most this many
// avatar workers: a worker more would only wait for a slot.
constexpr int MostAvatarFetches = 8;
std::counting_semaphore<MostAvatarFetches> AvatarSlots(MostAvatarFetches);

// The request asks for this many comments; the rest of a longer reply is ignored.
constexpr int MostComments = 120;
// A bubble is 7 pixels a byte wide: longer names and texts are cut (and end in "...") so that
// one comment cannot make a bubble, and the pictures of its labels, as wide as a book.
constexpr std::size_t MostNameBytes = 60;
constexpr std::size_t MostTextBytes = 300;

std::string Shortened(const std::string& text, std::size_t most)
{
    if (text.size() <= most)
        return text;
    return LeftWholeCharacters(text, most - 3) + "...";
}

// Destroys the comment controls of a batch, once (UI thread).
void ClearComments(BulletBatch& batch)
{
    if (batch.cleared.exchange(true))
        return;
    for (std::size_t i = 0; i < batch.avatars.size(); ++i) {
        batch.avatars[i]->Destroy();
        batch.nameLabels[i]->Destroy();
        batch.textLabels[i]->Destroy();
        batch.boxes[i]->Destroy();
    }
}

void ClearBatch(const std::shared_ptr<BulletBatch>& batch)
{
    if (!batch)
        return;
    RunOnUiThreadAndWait([batch] {
        ClearComments(*batch);
        batch->strip.Destroy();
    });
}

// Creates every comment control of the batch on the UI thread, then starts the avatars.
void LayoutBulletComments(const std::shared_ptr<BulletBatch>& batch)
{
    JsonReader reply;
    InitJsonReader(reply);
    if (!reply.Parse(BulletJson.Get()))
        return;
    const int n = std::min(reply.Count("result.data"), MostComments);
    std::vector<ApiBulletComment> comments;
    std::vector<BulletTextLengths> lengths;
    for (int k = 0; k < n; ++k) {
        ApiBulletComment comment = ReadBulletComment(reply, k);
        comment.userName = Shortened(comment.userName, MostNameBytes);
        comment.content = Shortened(comment.content, MostTextBytes);
        lengths.push_back({comment.userName.size(), comment.content.size()});
        comments.push_back(std::move(comment));
    }
    reply.Free();
    const std::vector<BulletPlacement> placed = LayoutBulletStrip(lengths, ClockSeededRandom());
    const std::string icon = ProgramIconPicture();

    bool made = false;
    RunOnUiThreadAndWait([&] {
        if (batch->cleared || WorkerStopped())
            return;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const BulletPlacement& p = placed[i];
            auto avatar = std::make_unique<NewObj>();
            avatar->Create(batch->strip, p.avatarX, p.avatarY, 30, 30, icon);
            auto box = std::make_unique<GroupBox>();
            box->Create(batch->strip, p.boxX, p.avatarY, p.boxWidth, 30, "",
                        {.crBackground = ToArgb(0xFFFFFF), .rdBorder = 10});
            auto name = std::make_unique<Label>();
            name->Create(*box, 5, 0, p.nameWidth, 30, comments[i].userName, {.crText = ToArgb(0xFF8800)});
            auto text = std::make_unique<Label>();
            text->Create(*box, p.textX, 0, p.textWidth, 30, comments[i].content, {.crText = ToArgb(0)});
            batch->avatars.push_back(std::move(avatar));
            batch->boxes.push_back(std::move(box));
            batch->nameLabels.push_back(std::move(name));
            batch->textLabels.push_back(std::move(text));
            batch->avatarUrls.push_back(comments[i].avatar50);
        }
        for (const BulletPlacement& p : placed)
            batch->contentRight = std::max(batch->contentRight.load(), p.boxX + p.boxWidth);
        batch->laidOut = true;
        made = true;
    });
    if (!made)
        return;
    // A few workers share the avatars, taking them in order: a thread per comment would start
    // a hundred and twenty threads at each song change for eight fetches at a time.
    const int count = static_cast<int>(placed.size());
    auto next = std::make_shared<std::atomic<int>>(1);
    std::vector<ThreadHandle> workers;
    for (int w = 0; w < std::min(count, MostAvatarFetches); ++w)
        workers.push_back(StartThread([batch, next, count] {
            for (int i = (*next)++; i <= count; i = (*next)++) {
                if (WorkerStopped() || batch->cleared || CurrentBatch.Get() != batch)
                    return;
                LoadBulletAvatar(i);
            }
        }));
    // Workers of an older batch are stopped with it, so only the newest list is kept.
    if (CurrentBatch.Get() == batch)
        AvatarThreads.Set(std::move(workers));
    else
        for (const auto& w : workers)
            KillThread(w);
}

} // namespace

std::shared_ptr<BulletBatch> CurrentBulletBatch()
{
    return CurrentBatch.Get();
}

void FetchBulletComments()
{
    if (BulletsBusy.exchange(1) == 1)
        return;
    // A reply can come after its song was skipped, and the next song's fetch found this one busy
    // and returned: the reply is dropped, and the song playing by then is fetched here at once.
    // Laid out, the reply would scroll one song's comments through the next.
    for (;;) {
        StopWindowTimer(BulletHwnd, BulletScrollTimer);
        StopAvatarThreads();
        DelayPumping(20);
        ClearBatch(CurrentBatch.Get());
        CurrentBatch.Set(nullptr);
        if (BulletsOn.load() != 1)
            break;

        const std::string song = CurrentSoundId.Get();
        auto batch = std::make_shared<BulletBatch>();
        RunOnUiThreadAndWait([&] {
            BulletWindow.Visible(true);
            const int width = BulletWindow.Width();
            // The strip moves at every scroll step and changes only when a comment comes or goes.
            batch->strip.Create(BulletWindow, width + 10, 0, 99999, 300, true, true);
            batch->strip.Left(width + 10);
            batch->strip.Redraw();
        });
        CurrentBatch.Set(batch);

        std::string reply = RequestBulletComments(song);
        if (CurrentSoundId.Get() != song) {
            if (Audio.IsActive(StreamHandle.load()) == 1)
                continue;
            // The next song is still opening: its own fetch comes once it plays.
            if (CurrentBatch.Get() == batch) {
                ClearBatch(batch);
                CurrentBatch.Set(nullptr);
                BulletWindow.Visible(false);
            }
            break;
        }
        BulletJson.Set(std::move(reply));
        JsonReader parsed;
        InitJsonReader(parsed);
        const bool any = parsed.Parse(BulletJson.Get()) && parsed.Count("result.data") > 0;
        // Released before the layout parses the reply again: a long reply is held once at a time.
        parsed.Free();
        if (any && CurrentBatch.Get() == batch) {
            StartThread([batch] { LayoutBulletComments(batch); });
            SetWindowTimer(BulletHwnd, BulletScrollTimer, BulletScrollPeriodMs, StartBulletScrollThread);
            DelayPumping(2000);
        }
        break;
    }
    BulletsBusy = 0;
}

void StartBulletScrollThread()
{
    // One step runs right here on the UI thread, where the strip lives: a worker per
    // tick would only queue the same move back onto it.
    ScrollBulletComments();
}

void ScrollBulletComments()
{
    const std::shared_ptr<BulletBatch> batch = CurrentBatch.Get();
    switch (Audio.IsActive(StreamHandle.load())) {
    case 1:
        // Once the last bubble is out past the left edge, a move would only repaint the empty
        // band at every step for the rest of the song.
        if (batch && !(batch->laidOut && batch->strip.Left() + batch->contentRight < 0))
            batch->strip.Left(batch->strip.Left() - BulletScrollStepPx);
        break;
    case 2:
    case 3: break;
    default:
        StopWindowTimer(BulletHwnd, BulletScrollTimer);
        if (batch && !batch->cleared) {
            if (IsUiThread())
                ClearComments(*batch);
            else
                ClearBatch(batch);
        }
        BulletWindow.Visible(false);
        break;
    }
}

void LoadBulletAvatar(int i)
{
    const std::shared_ptr<BulletBatch> batch = CurrentBatch.Get();
    if (!batch || !batch->laidOut || i < 1 || i > static_cast<int>(batch->avatarUrls.size()))
        return;
    while (!AvatarSlots.try_acquire_for(std::chrono::milliseconds(50)))
        if (WorkerStopped() || batch->cleared)
            return;
    NewObj& avatar = *batch->avatars[static_cast<std::size_t>(i) - 1];
    std::string picture;
    QImage round;
    if (!WorkerStopped() && !batch->cleared) {
        picture = FetchPicture(batch->avatarUrls[static_cast<std::size_t>(i) - 1]);
        // No reply: the program icon again.
        if (picture.empty())
            picture = ProgramIconPicture();
        // Made round here, before the step: stopping this worker never waits for a decode. The
        // slot is held meanwhile, so no more than eight pictures are held at once.
        round = avatar.MakeRoundImage(picture);
    }
    AvatarSlots.release();
    if (picture.empty())
        return;
    WorkerStep([&] {
        if (!batch->cleared)
            avatar.ShowRoundImage(picture, std::move(round));
    });
}

void StopAvatarThreads()
{
    for (const ThreadHandle& worker : AvatarThreads.Get())
        KillThread(worker);
}

void DestroyBulletStrip()
{
    ClearBatch(CurrentBatch.Get());
    CurrentBatch.Set(nullptr);
}
