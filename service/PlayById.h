#pragma once

#include <functional>
#include <string>

// Playing one song by its numeric id from the toolbar's id edit and "获取" button.

// Focus into the id edit: puts the grey hint "音乐ID" away (any other text stays).
void ClearSongIdPlaceholder();

// Focus out of the id edit: an empty edit shows the grey hint again.
void RestoreSongIdPlaceholder();

// The click of "获取": the button stays disabled until PlayById is done.
void OnPlayByIdClick();

// UI thread: asks for the song of the id in the edit and plays it in repeat; an unknown id
// shows "该id不存在!", a failed request changes nothing. Returns at once: the reply is handled
// when it comes (a second after the call at the soonest), and done runs on the UI thread once
// all is over.
void PlayById(std::function<void()> done);

// Worker body: the song-information reply (GBK) for the id that the text starts with, 0 when
// it starts with no digit; "" when the request failed.
std::string RequestSongInfoOf(const std::string& idText);
