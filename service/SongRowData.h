#pragma once

#include <cstdint>
#include <string>

// One row of the song list, the likes list or the collection: the hidden stream URL, the
// number, the name, the uploader, the song id, and one integer (SongList: the uploader's user
// id; CollectionList: 1 once found among the likes; LikesList: 0).
struct SongRow
{
    std::string sourceUrl;
    std::string number;
    std::string name;
    std::string uploader;
    std::string songId;
    std::int64_t data = 0;
};

// The most rows a list that the service fills (an uploader's songs, the likes, a search page)
// holds: a service that never sends an empty page, or sends one page of 50,000 songs, must not
// grow it without end.
constexpr int MostServiceRows = 5000;

// The column numbers of a SongRow in its list.
namespace SongColumn {
constexpr int Source = 1;   // "" title, 0 wide
constexpr int Number = 2;   // "编号"
constexpr int Name = 3;     // "歌曲名称"
constexpr int Uploader = 4; // "上传用户"
constexpr int SongId = 5;   // "歌曲id"
} // namespace SongColumn
