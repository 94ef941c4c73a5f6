/*
 * Defines the play state and the helpers over its playlist: each reader copies one field out in a
 * single Update, each writer replaces the reply text alone or the whole record at once, and a
 * generation counter lets work check whether it is still current.
 */
#include "playback/PlayState.h"

#include <utility>

std::atomic<int> PlayMode{0};
std::atomic<int> StationSlot{0};
std::atomic<int> FromCollection{0};
std::atomic<int> FromLikesList{0};
std::atomic<int> FromUploaderList{0};
std::atomic<int> QueuePos{0};
std::atomic<int> ListReady{0};
SharedValue<StationPlaylist> PlayList;
SharedValue<std::string> CurrentSourceUrl;
SharedValue<std::string> CurrentSoundId;
SharedValue<std::string> CurrentTitle;
std::atomic<AudioHandle> StreamHandle{0};
SharedValue<ThreadHandle> PlayerThread;
std::atomic<unsigned> PlayGeneration{0};

int ChosenStation()
{
    const int slot = StationSlot;
    // Slot 0 (none chosen yet) and any out-of-range value, such as 12 or -1, give 11.
    return slot >= 1 && slot <= 10 ? slot : 11;
}

std::string ListJson()
{
    return PlayList.Update([](StationPlaylist& list) { return list.listJson; });
}

std::vector<std::string> QueueOrder()
{
    return PlayList.Update([](StationPlaylist& list) { return list.queueOrder; });
}

int QueueOrderSize()
{
    return PlayList.Update([](StationPlaylist& list) { return static_cast<int>(list.queueOrder.size()); });
}

void SetListJson(std::string listJson)
{
    PlayList.Update([&](StationPlaylist& list) { list.listJson = std::move(listJson); });
}

void PublishPlaylist(std::string listJson, std::vector<std::string> queueOrder, std::string userIdMember)
{
    // Copied before listJson is moved, so shownJson starts equal to the published reply.
    std::string shown = listJson;
    PlayList.Set(
        StationPlaylist{std::move(listJson), std::move(queueOrder), std::move(userIdMember), std::move(shown)});
}

bool ReturnToShownPlaylist()
{
    const bool returned = PlayList.Update([](StationPlaylist& list) {
        // Nothing to go back to when no reply was ever published or the play list already holds
        // it.
        if (list.shownJson.empty() || list.listJson == list.shownJson)
            return false;
        list.listJson = list.shownJson;
        return true;
    });
    if (returned)
        ListReady = 1;
    return returned;
}

unsigned NewPlayGeneration()
{
    // fetch_add gives the old value, so adding 1 yields the value just stored; from 0, the first
    // call returns 1.
    return PlayGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
}

bool IsCurrentGeneration(unsigned generation)
{
    return PlayGeneration.load(std::memory_order_acquire) == generation;
}
