#pragma once

#include <string>
#include <vector>

#include "service/SongRow.h"

// The helper process collection_save_writer saves the collection over and over, alternating
// between two contents, until it is killed (or after a bounded number of saves). The test that
// kills it checks that the file always holds one content whole.

// The writer prints this line once its first save is on disk.
inline constexpr const char* CollectionWriterReady = "ready";

// How many saves the writer makes at most before it leaves by itself.
inline constexpr int CollectionWriterMaxSaves = 4000;

// The two contents: the first `rows` songs, and those with one song more.
inline constexpr int CollectionWriterRows = 400;

inline std::vector<SongRow> CollectionWriterSongs(int count)
{
    std::vector<SongRow> rows;
    for (int k = 1; k <= count; ++k) {
        const std::string id = std::to_string(300000 + k);
        rows.push_back({"http://127.0.0.1/media/" + id + ".mp3", std::to_string(k), "歌曲 " + id, "上传者", id, 0});
    }
    return rows;
}
