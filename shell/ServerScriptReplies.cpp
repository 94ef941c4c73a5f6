#include "shell/ServerScriptReplies.h"

#include "common/TextUtils.h"
#include "shell/ServerScript.h"
#include "shell/ServerScriptWire.h"

namespace {

const char* const NoticeSeparator = "!@#qnmlgb";

std::string JoinLines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A version names a release: it begins with a digit and holds no markup or control bytes. An
// error page or a JSON reply of the host, commas and all, offers no update.
bool IsVersionText(const std::string& text)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '{' || c == '}' || c == '"')
            return false;
    }
    return true;
}

} // namespace

std::optional<UpdateOffer> ParseUpdateReply(const std::string& reply)
{
    if (reply == "1" || reply.empty())
        return std::nullopt;
    const auto pieces = SplitText(reply, ",", 3);
    if (pieces.size() != 3 || !IsVersionText(pieces[0]))
        return std::nullopt;
    return UpdateOffer{pieces[0], pieces[1], pieces[2]};
}

std::string UpdateBoxText(const UpdateOffer& offer)
{
    return JoinLines({std::string("当前版本:") + ScriptVersion, "最新版本:" + offer.version, "更新内容:", offer.notes});
}

bool IsBrowserUrl(const std::string& url)
{
    std::size_t hostStart = 0;
    if (StartsWithIgnoringCase(url, "http://"))
        hostStart = 7;
    else if (StartsWithIgnoringCase(url, "https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/')
        return false;
    // No credentials before the host ("user:password@host"): an address from outside must not
    // log the listener in anywhere, nor hide its real host behind a trusted-looking name.
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
    if (url.find('@', hostStart) < authorityEnd)
        return false;
    // No blanks or control bytes: the text goes to another program.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool IsValidInstallId(const std::string& id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        if (!IsAsciiLetterOrDigit(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}

std::string InstallIdOfReply(const std::string& reply)
{
    // A script's output easily ends in a line break: the id is what stands between the blanks.
    const std::size_t begin = reply.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    const std::string id = reply.substr(begin, reply.find_last_not_of(" \t\r\n") + 1 - begin);
    return IsValidInstallId(id) ? id : std::string();
}

bool IsNoticeId(const std::string& id)
{
    // Every id goes into the settings for good: a longer one (a reply of millions of digits)
    // would grow the file past what can be read.
    constexpr std::size_t MostBytes = 64;
    if (id.size() > MostBytes)
        return false;
    // A "," would split the id in the list, a line break end the settings line; a lead byte at
    // the end would take the "," after it as its second byte.
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7F || c == ',')
            return false;
    return !EndsInHalfCharacter(id);
}

std::optional<std::string> StatusTooltipText(const std::string& reply, bool admin)
{
    if (reply.empty())
        return JoinLines({AboutText, "在线人数:获取失败", "启动次数:获取失败"});
    const auto p = SplitText(reply, ",", 6);
    if (p.size() != 6)
        return std::nullopt;
    if (admin)
        return JoinLines({AboutText, "在线人数:" + p[0], "今日最高:" + p[3], "昨日最高:" + p[4], "今日总量:" + p[5],
                          "启动次数:" + p[1], "总用户数:" + p[2]});
    return JoinLines({AboutText, "在线人数:" + p[0], "启动次数:" + p[1]});
}

std::optional<ScriptNotice> ParseNoticeReply(const std::string& reply)
{
    const auto pieces = SplitText(reply, NoticeSeparator, 3);
    if (pieces.size() != 3)
        return std::nullopt;
    // The settings drop the blanks at the ends of a value, and so a blank at the front of the
    // list: an id is taken without them, so that it is found there again.
    return ScriptNotice{pieces[0], TrimText(pieces[1]), pieces[2]};
}

bool NoticeListHas(const std::string& list, const std::string& id)
{
    for (const auto& shown : SplitText(list, ",")) {
        if (shown.size() == id.size() && (id.empty() || FindText(shown, id, 1, true) == 1))
            return true;
    }
    return false;
}
