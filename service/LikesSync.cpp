/*
 * Runs the two-way synchronisation as a chain of workers. MergeLikesIntoCollection copies a
 * snapshot of the likes list into the collection with liked marks, saves the file and starts
 * UploadCollectionLikes on a new worker. That step likes each unmarked row on the service, shows
 * the counts and reloads the likes.
 */
#include "service/LikesSync.h"

#include <string>
#include <vector>

#include "common/DelayPumping.h"
#include "common/JsonReader.h"
#include "common/Threads.h"
#include "platform/toolkit/boxes/ShowToolkitMessageBox.h"
#include "service/CollectionFile.h"
#include "service/CollectionRows.h"
#include "service/Likes.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "shell/AppGlobals.h"

void MergeLikesIntoCollection()
{
    for (const SongRow& like : LikesRowsNow())
        CollectLikedRow(like);
    SaveCollectionFile();
    DelayPumping(20);
    StartThread(UploadCollectionLikes);
}

void UploadCollectionLikes()
{
    int successes = 0;
    int failures = 0;
    const std::vector<SongRow> rows = CollectionRowsNow();
    for (const SongRow& row : rows) {
        // A row whose data is 1 counts as a success with no request sent.
        if (row.data == 1) {
            ++successes;
            continue;
        }
        JsonReader reply;
        // A reply that does not parse, or a state other than Accepted or Refused, counts in
        // neither total, so the total can exceed successes plus failures.
        if (!reply.Parse(RequestLike(row.songId)))
            continue;
        const ApiState state = StateAsText(reply);
        if (state == ApiState::Accepted)
            ++successes;
        else if (state == ApiState::Refused)
            ++failures;
    }
    const std::string text = "总共:" + std::to_string(rows.size()) + "  成功:" + std::to_string(successes) +
                             "  失败:" + std::to_string(failures);
    ShowToolkitMessageBox(MainHwnd, text, 0, "同步完毕", MessageBoxIcon::Information, {}, 290);
    DelayPumping(20);
    ReloadLikes();
}
