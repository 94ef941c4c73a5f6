#include "service/HotCharts.h"

#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/DelayPumping.h"
#include "common/Encodings.h"
#include "common/FetchPicture.h"
#include "common/JsonReader.h"
#include "common/Threads.h"
#include "common/WindowTimers.h"
#include "platform/toolkit/host/ToolkitWindow.h"
#include "playback/AudioEngine.h"
#include "playback/PlaySong.h"
#include "playback/PlayState.h"
#include "service/ListPageControls.h"
#include "service/StationPlaylists.h"
#include "shell/AppGlobals.h"
#include "shell/MainWindowControls.h"
#include "shell/MainWindowState.h"
#include "shell/TimerNames.h"

namespace {

// Two loaders fill the song list one after the other, never interleaved.
std::mutex chartFillLock;

ThunderButton& ChartButton(ChartPeriod period)
{
    switch (period) {
    case ChartPeriod::Weekly: return WeeklyHotButton;
    case ChartPeriod::Monthly: return MonthlyHotButton;
    default: return DailyHotButton;
    }
}

bool SameWordIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The member whose key is the word (ASCII case ignored) moves under the new key; none: nothing.
nlohmann::json* RenameKey(nlohmann::json& object, const std::string& from, const std::string& to)
{
    if (!object.is_object())
        return nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (SameWordIgnoringCase(it.key(), from)) {
            nlohmann::json value = std::move(it.value());
            object.erase(it);
            object[to] = std::move(value);
            return &object[to];
        }
    }
    return nullptr;
}

void StopSongThatPlays()
{
    KillThread(PlayerThread.Get());
    StopWindowTimer(MainHwnd, PlayerTickTimer);
    Audio.FreeStream(StreamHandle);
}

void MakeChartTheSource(const std::string& listJson, std::vector<std::string> order)
{
    const std::vector<SongRow> rows = StationSongRows(listJson, order, "user_id");
    PublishPlaylist(listJson, std::move(order), "user_id");
    MakeStationTheSource();
    ListReady = 1;
    SongList.ClearRows();
    for (const SongRow& row : rows) {
        AppendSongRow(SongList, row);
        SongList.Redraw();
    }
    PlayPauseButton.Disable(true);
    CollectButton.Disable(true);
    PlayPauseButton.Text("播放");
}

// Opens the chart's first entry while the generation is current.
void PlayFirstChartSong(const std::string& listJson, const std::string& first, unsigned generation)
{
    JsonReader reader;
    reader.Parse(listJson);
    const std::string s = "result.data[" + first + "].";
    const std::string cover = FetchPicture(reader.GetText(s + "pic_100"));
    SongToOpen song;
    song.title = reader.GetText(s + "name");
    song.caption = BaseCaption.Get() + "  -  " + song.title + " - 热门推荐";
    song.uploader = reader.GetText(s + "user.name");
    song.sourceUrl = reader.GetText(s + "source");
    song.soundId = reader.GetText(s + "id");
    song.cover = &cover;
    if (OpenSongIf(generation, song))
        TitleLabel.Flags(song.soundId);
}

// A chart that does not load is asked for again at most this often, a second apart.
constexpr int ChartRetries = 3;
constexpr int ChartRetryWaitMs = 1000;

// One attempt of the loader started for that play generation; a newer song or source ends the
// attempts, and the chart's button comes back.
void LoadHotRankingOf(ChartPeriod period, unsigned generation, int retriesLeft)
{
    ThunderButton& button = ChartButton(period);
    if (!IsCurrentGeneration(generation)) {
        button.Disable(false);
        return;
    }
    HotRankMode = 1;
    button.Disable(true);
    StopSongThatPlays();
    DelayPumping(100);
    NextSongButton.Text("我要换歌");
    const std::string listJson = ChartAsPlaylist(RequestHotChart(period), period);
    bool filled = false;
    {
        std::lock_guard guard(chartFillLock);
        if (!IsCurrentGeneration(generation)) {
            button.Disable(false);
            return;
        }
        QueuePos = 1;
        JsonReader reader;
        const int n = reader.Parse(listJson) ? reader.Count("result.data") : 0;
        if (n >= 1) {
            std::vector<std::string> order;
            for (int i = 0; i < n; ++i)
                order.push_back(std::to_string(i));
            MakeChartTheSource(listJson, std::move(order));
            filled = true;
        } else {
            SetListJson(listJson);
            ListReady = 0;
        }
    }
    if (filled) {
        // The cover comes outside the fill lock: a slow picture host must not hold another
        // chart's list back. The generation still lets only the newest chart's song play.
        PlayFirstChartSong(listJson, "0", generation);
        button.Disable(false);
        return;
    }
    // An unreachable chart gives up after its last retry instead of keeping the button
    // disabled for ever; the listener can click it again.
    if (retriesLeft == 0) {
        StatusLabel.Text("获取数据失败");
        button.Disable(false);
        return;
    }
    DelayPumping(ChartRetryWaitMs);
    StartThread([period, generation, retriesLeft] { LoadHotRankingOf(period, generation, retriesLeft - 1); });
}

} // namespace

std::string ChartAsPlaylist(const std::string& reply, ChartPeriod period)
{
    nlohmann::json document = nlohmann::json::parse(GbkToUtf8(reply), nullptr, false);
    if (!document.is_object())
        return reply;
    if (nlohmann::json* lists = RenameKey(document, "lists", "result"))
        RenameKey(*lists, ChartPeriodWord(period), "data");
    return ConvertEncoding(document.dump(), Encoding::Utf8, Encoding::Gbk);
}

void LoadHotRanking(ChartPeriod period)
{
    LoadHotRankingOf(period, NewPlayGeneration(), ChartRetries);
}

void StartHotRanking(ChartPeriod period)
{
    StartThread([period] { LoadHotRanking(period); });
}
