/*
 * Loads a station's playlist, from a channel tile or a random page of hot recommendations. It
 * shuffles the play order, publishes the list, makes the station the play source and refills
 * SongList. Each loader first stops the player, then blocks on its request. It gives up when the
 * play generation has moved on meanwhile. The rows are built from the reply before anything is
 * published, so the list shows the songs in play order.
 */
#include "service/StationPlaylists.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "common/DelayPumping.h"
#include "common/JsonReader.h"
#include "common/TextUtils.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "playback/DownloadSlot.h"
#include "playback/PlayState.h"
#include "playback/ShuffleTexts.h"
#include "service/ChannelTiles.h"
#include "service/ListPageControls.h"
#include "service/MusicApiRequests.h"
#include "service/UploaderSongs.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/TimerNames.h"

namespace {

void StopPlayer()
{
    // Stops the player thread and its tick timer, so nothing goes on playing the old list while
    // the new one loads.
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
}

// The play order of a reply with songs, none when it does not parse or holds no songs
// (the reply is still kept as the play list's text).
std::optional<std::vector<std::string>> ShuffledOrder(const std::string& reply)
{
    JsonReader reader;
    // A reply that does not parse counts as zero songs.
    const int n = reader.Parse(reply) ? reader.Count("result.data") : 0;
    if (n < 1) {
        // On failure the reply is still stored, and ListReady drops to 0.
        SetListJson(reply);
        ListReady = 0;
        return std::nullopt;
    }
    std::vector<std::string> order;
    // The indexes are kept as text so they slot into "result.data[i]" paths. For n = 3, the order
    // might become {"2","0","1"}.
    for (int i = 0; i < n; ++i)
        order.push_back(std::to_string(i));
    ShuffleTexts(order);
    return order;
}

void FillSongList(const std::vector<SongRow>& rows)
{
    SongList.ClearRows();
    for (const SongRow& row : rows)
        AppendSongRow(SongList, row);
    SongList.Redraw();
}

} // namespace

void MakeStationTheSource()
{
    CloseUploaderView();
    EnableDownloadForSong();
    PlayMode = 1;
    FromCollection = 0;
    FromLikesList = 0;
    FromUploaderList = 0;
    SongListMenu.ItemText(3, "查看");
}

std::vector<SongRow> StationSongRows(const std::string& listJson, const std::vector<std::string>& queueOrder,
                                     const std::string& userIdMember)
{
    JsonReader reader;
    reader.Parse(listJson);
    std::vector<SongRow> rows;
    for (std::size_t k = 0; k < queueOrder.size(); ++k) {
        // With the order {"2","0","1"}, row 1 is read from result.data[2] and numbered "1": the
        // numbers follow the play order, not the reply's order.
        const std::string s = "result.data[" + queueOrder[k] + "].";
        rows.push_back(SongRow{reader.GetText(s + "source"), std::to_string(k + 1), reader.GetText(s + "name"),
                               reader.GetText(s + "user.name"), reader.GetText(s + "id"),
                               WholeNumber(reader.GetText(s + userIdMember))});
    }
    return rows;
}

void LoadChannelPlaylist()
{
    LoadChannelPlaylistOf(PlayGeneration.load());
}

void LoadChannelPlaylistOf(unsigned generation)
{
    StopPlayer();
    const int slot = StationSlot;
    // A slot outside 1 to 10 asks with an empty channel id.
    const std::string channelId = slot >= 1 && slot <= 10 ? ChannelTiles[slot].Flags() : std::string();
    const std::string reply = RequestChannelPlaylist(channelId);
    // Checked after the blocking request, so a reply for a song that is no longer current changes
    // neither the list nor the player state.
    if (!IsCurrentGeneration(generation))
        return;
    auto order = ShuffledOrder(reply);
    if (!order)
        return;
    const std::vector<SongRow> rows = StationSongRows(reply, *order, "user.id");
    PublishPlaylist(reply, std::move(*order), "user.id");
    ListReady = 1;
    DelayPumping(10);
    // The source changes before the rows: a late page of an uploader's view cannot land among them.
    MakeStationTheSource();
    FillSongList(rows);
}

void LoadHotPlaylistOf(unsigned generation)
{
    StopPlayer();
    // Seeded from the clock; the page is drawn evenly from 1 to 20.
    std::mt19937 generator(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    const int page = std::uniform_int_distribution<int>(1, 20)(generator);
    const std::string reply = RequestHotRecommendation(page);
    if (!IsCurrentGeneration(generation))
        return;
    auto order = ShuffledOrder(reply);
    if (!order)
        return;
    // Hot replies carry the uploader's id as "user_id", while channel replies carry it as
    // "user.id".
    const std::vector<SongRow> rows = StationSongRows(reply, *order, "user_id");
    PublishPlaylist(reply, std::move(*order), "user_id");
    MakeStationTheSource();
    ListReady = 1;
    FillSongList(rows);
}
