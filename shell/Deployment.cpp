#include "shell/Deployment.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include <strings.h>

namespace {

// The environment wins over the built-in value, even when it is set to "" (so a
// test or a user can switch a host off).
std::string Setting(const char* variable, const char* builtIn)
{
    const char* value = std::getenv(variable);
    std::string text = value ? value : builtIn;
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> Integer(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A host is a name or address with an optional port, after an optional "http://" or
// "https://"; anything that could carry a path, a query or a user into the URL counts as not
// configured. The value keeps "https://" (lower-cased) so that every URL built for the host
// goes over TLS; a plain one is the bare host, as before.
std::string Host(const char* variable, const char* builtIn)
{
    std::string host = Setting(variable, builtIn);
    std::string scheme;
    for (const char* prefix : {"https://", "http://"}) {
        const std::string_view p = prefix;
        if (host.size() > p.size() && strncasecmp(host.c_str(), prefix, p.size()) == 0) {
            scheme = p == "https://" ? prefix : "";
            host.erase(0, p.size());
            break;
        }
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '_' || c == '[' || c == ']';
        if (!ok)
            return "";
    }
    return host.empty() ? "" : scheme + host;
}

} // namespace

std::string ServerScriptHost()
{
    return Host("LUMO_SCRIPT_HOST", LUMO_DEFAULT_SCRIPT_HOST);
}

std::string ApiHost()
{
    return Host("LUMO_API_HOST", LUMO_DEFAULT_API_HOST);
}

std::string WebHost()
{
    return Host("LUMO_WEB_HOST", LUMO_DEFAULT_WEB_HOST);
}

std::string LyricsHost()
{
    return Host("LUMO_LYRICS_HOST", LUMO_DEFAULT_LYRICS_HOST);
}

std::int64_t SongIdOffset()
{
    return Integer(Setting("LUMO_SONG_ID_OFFSET", LUMO_DEFAULT_SONG_ID_OFFSET)).value_or(0);
}

std::optional<std::int64_t> AdminStatisticsCode()
{
    return Integer(Setting("LUMO_ADMIN_CODE", LUMO_DEFAULT_ADMIN_CODE));
}

std::string DeploymentUrl(const std::string& host, const std::string& path)
{
    if (host.empty())
        return "";
    return (host.starts_with("https://") ? host : "http://" + host) + path;
}
