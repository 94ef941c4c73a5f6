#pragma once

#include <string>

// The program downloads one song at a time, and the download button shows which: from the start
// of a download until its end has been handled the button stays disabled with that download's
// percentage, its tooltip naming the song, whatever song starts meanwhile. Only then does it
// read "下载" and take clicks again. The one status of the downloader could not follow two
// transfers: the earlier one's finish would be taken for the later one's, and the later song's
// details written into the earlier file's tag.

// Takes the slot for the song of that title (GBK): false while a download holds it. Else the
// button reads "下载中", disabled, with "正在下载: " and the title as its tooltip.
bool TakeDownloadSlot(const std::string& title);

// Gives the slot back: the button reads "下载", enabled, without the tooltip.
void ReleaseDownloadSlot();

// A song start: the button enabled, unless a download holds the slot.
void EnableDownloadForSong();
