#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/SharedValue.h"
#include "common/Threads.h"
#include "platform/toolkit/controls/GroupBox.h"
#include "platform/toolkit/controls/Label.h"
#include "platform/toolkit/controls/Page.h"

class NewObj;

// Listener comments on the playing song, scrolling across the bullet band in three lanes.

// 1 from the start of a fetch to its end (its last 2 s wait included).
extern std::atomic<int> BulletsBusy;

// The last bullet-comment reply (GBK).
extern SharedValue<std::string> BulletJson;

// The comments of one fetch: the strip and every control on it. Each fetch makes its own,
// so a late layout or picture of an old fetch never touches the new one. Its controls are
// made, moved and destroyed on the UI thread only.
struct BulletBatch
{
    BulletBatch();
    ~BulletBatch();
    Page strip;                                   // 99999 x 300, starts beyond the band's right edge
    std::vector<std::unique_ptr<NewObj>> avatars; // 30 x 30 round avatars
    std::vector<std::unique_ptr<GroupBox>> boxes; // the white bubbles
    std::vector<std::unique_ptr<Label>> nameLabels;
    std::vector<std::unique_ptr<Label>> textLabels;
    std::vector<std::string> avatarUrls;
    std::atomic<int> contentRight{0}; // the last bubble's right edge on the strip, set with the layout
    std::atomic<bool> laidOut{false}; // every comment control exists
    std::atomic<bool> cleared{false}; // the comments are gone; late pictures are dropped
};

// The batch on the band now, null before the first fetch.
std::shared_ptr<BulletBatch> CurrentBulletBatch();

// The avatar workers of the current batch (at most eight, sharing its comments).
extern SharedValue<std::vector<ThreadHandle>> AvatarThreads;

// Worker body: clears the band, fetches the comments of CurrentSoundId and starts their
// layout and the scroll timer "弹幕". Returns at once while another fetch is busy.
void FetchBulletComments();

// The procedure of the timer "弹幕", every BulletScrollPeriodMs (UI thread): one scroll step.
void StartBulletScrollThread();

// One scroll step: BulletScrollStepPx left while the stream plays, nothing while it is stalled or
// paused, and once it has stopped: the timer ends, the comments go and the band hides. A strip
// whose every bubble has passed the band's left edge shows nothing and stands.
void ScrollBulletComments();

// Worker body: fetches the avatar of comment i (from 1) of the current batch.
void LoadBulletAvatar(int i);

// Stops every avatar worker; what they would still do is dropped.
void StopAvatarThreads();

// Destroys the strip with every comment control on it (switching the comments off).
void DestroyBulletStrip();
