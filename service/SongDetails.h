#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/SharedValue.h"

class JsonReader;

// The details of the song that has just started, from the server script's song information:
// the information page, the covers and the record the download's tag writer reads.

// The current song, field by field (each field replaced as a whole). The details worker
// replaces the fields together under `whole`, so that a reader holding it sees one song's.
struct SongRecord
{
    SharedValue<std::string> id;
    SharedValue<std::string> pageUrl;
    SharedValue<std::string> title;
    SharedValue<std::string> description;
    SharedValue<std::string> uploader;
    // The cover picture's URL ("result.pic"), the one InfoCover's flags get.
    SharedValue<std::string> coverUrl;
    std::mutex whole;
};
extern SongRecord CurrentSong;

// The texts of CurrentSong, taken together.
struct SongDetails
{
    std::string id;
    std::string pageUrl;
    std::string title;
    std::string description;
    std::string uploader;
    std::string coverUrl;
};

// CurrentSong when it holds the details of the song of that id; nothing while they have not
// arrived (the record still holds an earlier song's).
std::optional<SongDetails> CurrentSongDetailsOf(const std::string& id);

// The song's page on the music service's web host.
std::string SongPageUrl(const std::string& id);

// The information page's uploader line and description from a song-information reply.
void ShowSongInfoPage(const JsonReader& songInfo);

// Worker body for the current song (the details of whatever song is current when it starts).
void LoadSongDetails();

// Worker body for the song of that play generation: a reply that arrives after another song
// has started changes nothing.
void LoadSongDetailsOf(unsigned generation);

// The information page's uploader line: "用户[" name "]于" yyyy年MM月dd日 "上传" (create time in
// seconds or, above 9999999999, milliseconds).
std::string UploaderLine(const std::string& uploader, std::int64_t createTime);
