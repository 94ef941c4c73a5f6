#include "common/UrlParts.h"

#include "common/GbkScan.h"
#include "common/TextBetween.h"

std::string UrlHost(std::string_view url, bool keepPort)
{
    std::string lower = GbkAsciiLower(url);
    if (lower.empty() || lower.back() != '/')
        lower += '/';
    std::string host;
    if (lower.starts_with("https://")) {
        host = TextBetween(lower, "https://", "/");
    } else {
        if (GbkFind(lower, "http://") == std::string::npos)
            lower.insert(0, "http://");
        host = TextBetween(lower, "http://", "/");
    }
    if (!keepPort) {
        size_t colon = GbkFind(host, ":");
        if (colon != std::string::npos)
            host.resize(colon);
    }
    return host;
}

int UrlPort(std::string_view url)
{
    const std::string host = UrlHost(url, true);
    size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        long port = 0;
        for (size_t i = colon + 1; i < host.size() && host[i] >= '0' && host[i] <= '9' && port < 100000; ++i)
            port = port * 10 + (host[i] - '0');
        return static_cast<int>(port);
    }
    return GbkAsciiLower(url.substr(0, 5)) == "https" ? 443 : 80;
}

std::string UrlPath(std::string_view url)
{
    size_t hostAt = GbkFind(url, UrlHost(url), 0, true);
    if (hostAt == std::string_view::npos)
        return "/";
    size_t slash = GbkFind(url, "/", hostAt);
    return slash == std::string_view::npos ? std::string("/") : std::string(url.substr(slash));
}
