#pragma once

#include <optional>
#include <string>

// Reading the server script's replies for the shell (GBK texts in and out).

// A newer version offered by the update check.
struct UpdateOffer
{
    std::string version;
    std::string url;
    std::string notes;
};

// The offer in an update reply: none for "1", "" or any reply that is not three pieces.
std::optional<UpdateOffer> ParseUpdateReply(const std::string& reply);

// The update box's text: current version, newest version, "更新内容:" and the notes, joined by CR LF.
std::string UpdateBoxText(const UpdateOffer& offer);

// Whether a URL may be handed to the browser: an absolute http or https URL with a host and
// no credentials before it.
bool IsBrowserUrl(const std::string& url);

// Whether a "do=new" reply is a usable installation id: 1 to 64 of A-Z a-z 0-9 "_" "-".
bool IsValidInstallId(const std::string& id);

// The installation id a "do=new" reply gives: the reply without the blanks and line breaks around
// it, "" unless that is a usable id.
std::string InstallIdOfReply(const std::string& reply);

// The Report tooltip for a status reply: the failure lines for "", the figures for six
// pieces (seven lines when admin), none (tooltip unchanged) for anything else.
std::optional<std::string> StatusTooltipText(const std::string& reply, bool admin);

// A notice of the notice request: code "2" a notice, "0" the remote shut-down.
struct ScriptNotice
{
    std::string code;
    std::string id;
    std::string text;
};

// The notice in a reply, none unless it is exactly three pieces at "!@#qnmlgb"; the id without
// the blanks around it.
std::optional<ScriptNotice> ParseNoticeReply(const std::string& reply);

// Whether a notice's id is one the list of shown notices can keep: at most 64 bytes, no "," and
// no control byte (a line break among them), and not ending in half a GBK character.
bool IsNoticeId(const std::string& id);

// Whether the list of shown notice ids (each followed by ",") holds the id as a whole id, ASCII
// letter case ignored.
bool NoticeListHas(const std::string& list, const std::string& id);
