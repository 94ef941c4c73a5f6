/*
 * Takes URLs apart by plain text search: the scheme check, the host with or without its port, the
 * port and the path. The host is found lower-cased between the scheme and the next "/", and port
 * and path are read relative to it.
 */
#include "common/UrlParts.h"

#include "common/TextBetween.h"
#include "common/TextUtils.h"

namespace {

// ASCII letters lower-cased; a double-byte character is left whole.
std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 0x81 && c <= 0xFE)
            ++i;
        else if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace

bool UrlIsSecure(std::string_view url)
{
    return AsciiLower(url.substr(0, 5)) == "https";
}

std::string UrlHost(std::string_view url, bool keepPort)
{
    std::string lower = AsciiLower(url);
    if (lower.empty() || lower.back() != '/')
        lower += '/';
    std::string host;
    if (lower.starts_with("https://")) {
        host = TextBetween(lower, "https://", "/");
    } else {
        if (FindText(lower, "http://") < 0)
            lower.insert(0, "http://");
        host = TextBetween(lower, "http://", "/");
    }
    if (!keepPort) {
        int colon = FindText(host, ":");
        if (colon > 0)
            host.resize(static_cast<size_t>(colon - 1));
    }
    return host;
}

int UrlPort(std::string_view url)
{
    const std::string host = UrlHost(url, true);
    int colon = FindTextReverse(host, ":");
    if (colon > 0) {
        long port = 0;
        // The 1-based colon position equals the 0-based index of the byte after it. Reading stops
        // at a non-digit or once port reaches 100000.
        for (size_t i = static_cast<size_t>(colon);
             i < host.size() && host[i] >= '0' && host[i] <= '9' && port < 100000; ++i)
            port = port * 10 + (host[i] - '0');
        return static_cast<int>(port);
    }
    return UrlIsSecure(url) ? 443 : 80;
}

std::string UrlPath(std::string_view url)
{
    // The lower-cased host is searched for case-insensitively in the original URL.
    int hostAt = FindText(url, UrlHost(url), 1, true);
    if (hostAt < 0)
        return "/";
    int slash = FindText(url, "/", hostAt);
    return slash < 0 ? std::string("/") : std::string(url.substr(static_cast<size_t>(slash - 1)));
}
