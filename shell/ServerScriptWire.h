#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The program's own server script "/lumo.php": its seven "do=" requests. Each
// sends one POST on the calling thread and returns the reply; "" means the
// request failed or was not sent.

// The script host's URL (http, or https where the host names it) + "/lumo.php", "" when the host
// is not configured.
std::string ServerScriptUrl();

// The version the program reports to the script.
extern const char* const ScriptVersion;

// "do=gx": the update check, as GBK text.
std::string RequestUpdateCheck();

// "do=dl": the start ping of an installation id (not sent for an empty id).
void SendStartPing(const std::string& installId);

// "do=new": a new installation id, the reply bytes as they are.
std::string RequestNewInstallId();

// "do=xt": the status figures, the reply bytes as they are.
std::string RequestServerStatus(const std::string& installId);

// "do=zt": the current notice, as GBK text.
std::string RequestNotice();

// "do=channel": one page (from 1) of the channel page, as GBK JSON text.
std::string RequestChannelPage(int page);

// The song id cut in two for "do=info": (n - r, r) with r drawn from 1 to n; none for an id below 1.
std::optional<std::pair<std::int64_t, std::int64_t>> SplitSongId(std::int64_t songId);

// "do=info": the song information of a song id (decimal digits), as GBK JSON text.
std::string RequestSongInfo(const std::string& songId);

// The same for the id the listener asked for by number, 0 included (no id typed): the service's
// answer decides whether the song exists. "" for a negative number.
std::string RequestSongInfoOfNumber(std::int64_t songId);
