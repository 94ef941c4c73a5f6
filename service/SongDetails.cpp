/*
 * Fetches the current song's information, shows it on the information page, and stores it in
 * CurrentSong for other readers. After each blocking step, the work checks the play generation it
 * started for, and stops once another song has begun. The six fields of CurrentSong are replaced
 * together under its mutex, so CurrentSongDetailsOf reads either the whole old set or the whole
 * new one. For songs played from the collection or the likes list, both covers are fetched here
 * from the reply's "result.pic_100".
 */
#include "service/SongDetails.h"

#include "common/DateTime.h"
#include "common/FetchPicture.h"
#include "common/JsonReader.h"
#include "common/TextUtils.h"
#include "playback/OverlayWindows.h"
#include "playback/PlayState.h"
#include "shell/Deployment.h"
#include "shell/MainWindowControls.h"
#include "shell/ServerScriptWire.h"
#include "shell/Settings.h"

SongRecord CurrentSong;

namespace {

bool SourceCarriesNoPicture()
{
    // True when either flag is 1; then the covers come from the reply rather than from the row.
    return FromCollection == 1 || FromLikesList == 1;
}

} // namespace

std::optional<SongDetails> CurrentSongDetailsOf(const std::string& id)
{
    // Held across the id test and all six reads, so a matching id can never come paired with
    // another song's title or uploader.
    std::lock_guard whole(CurrentSong.whole);
    if (CurrentSong.id.Get() != id)
        return std::nullopt;
    return SongDetails{id,
                       CurrentSong.pageUrl.Get(),
                       CurrentSong.title.Get(),
                       CurrentSong.description.Get(),
                       CurrentSong.uploader.Get(),
                       CurrentSong.coverUrl.Get()};
}

std::string SongPageUrl(const std::string& id)
{
    return DeploymentUrl(WebHost(), "/sound/" + id);
}

std::string UploaderLine(const std::string& uploader, std::int64_t createTime)
{
    return "用户[" + uploader + "]于" + TrimText(FormatDateTime(UnixTimeToDateTime(createTime), 0, 1)) + "上传";
}

void ShowSongInfoPage(const JsonReader& songInfo)
{
    const std::string uploader = songInfo.GetText("result.user.name");
    InfoUploaderLabel.Text(UploaderLine(uploader, WholeNumber(songInfo.GetText("result.create_time"))));
    InfoUploaderLabel.Flags(uploader);
    InfoDescEdit.Text("");
    InfoDescEdit.Redraw();
    InfoDescEdit.Text(songInfo.GetText("result.info"));
}

void LoadSongDetails()
{
    LoadSongDetailsOf(PlayGeneration.load());
}

void LoadSongDetailsOf(unsigned generation)
{
    const auto current = [generation] { return IsCurrentGeneration(generation); };
    // Tested before the page's cover and title are copied, so a late worker leaves them alone.
    if (!current())
        return;
    InfoCover.Image(CoverImage.Image());
    InfoTitleLabel.Text(TitleLabel.Text());

    JsonReader reader;
    // The request blocks, and another song may start during it; hence the second generation test.
    reader.Parse(RequestSongInfo(CurrentSoundId.Get()));
    if (!current())
        return;
    const std::string uploader = reader.GetText("result.user.name");
    const std::string description = reader.GetText("result.info");
    ShowSongInfoPage(reader);

    {
        std::lock_guard whole(CurrentSong.whole);
        // The id comes from CurrentSoundId at this point, not from the generation, and the title
        // comes from TitleLabel, not from the reply.
        const std::string id = CurrentSoundId.Get();
        CurrentSong.id.Set(id);
        CurrentSong.uploader.Set(uploader);
        CurrentSong.description.Set(description);
        CurrentSong.title.Set(TitleLabel.Text());
        CurrentSong.pageUrl.Set(SongPageUrl(id));
        CurrentSong.coverUrl.Set(reader.GetText("result.pic"));
    }

    if (SourceCarriesNoPicture()) {
        const std::string coverUrl = reader.GetText("result.pic_100");
        // Both pictures are fetched before the generation test, so a song that changed during the
        // fetch gets neither image.
        const std::string cover = FetchPicture(coverUrl);
        const std::string infoCover = FetchPicture(coverUrl);
        if (!current())
            return;
        CoverImage.Image(cover);
        InfoCover.Image(infoCover);
        StatusLabel.Text(uploader);
    }
    // InfoCover's flags get the full-size "result.pic", the same URL that CurrentSong.coverUrl
    // holds.
    InfoCover.Flags(reader.GetText("result.pic"));
    // Copied after any new cover was set, so the toast shows the fetched cover when there is one.
    ToastCover.Image(CoverImage.Image());
    EnsureSettingsFolder();
}
