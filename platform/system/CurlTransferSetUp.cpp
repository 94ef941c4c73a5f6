/*
 * Prepares a curl handle for an http or https transfer and keeps the first URL's origin, whether
 * the transfer sends a body, and whether any request has been secure, which BeforeRequest checks
 * before each request, redirects included. Apply must run before the transfer, and the object must
 * outlive it, since curl is handed a pointer to it.
 */
#include "platform/system/CurlTransferSetUp.h"

#include <cstdlib>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

std::string UrlOrigin(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return "";
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    // With no "/", "?" or "#" after the host, find_first_of returns npos and the length overflows,
    // so substr takes the rest of the URL.
    std::string authority = url.substr(schemeEnd + 3, url.find_first_of("/?#", schemeEnd + 3) - (schemeEnd + 3));
    // Anything up to the last "@" is user information, not host.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // The port follows the last ":" outside an IPv6 address's brackets.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    std::string host = authority, port;
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (port.empty())
        port = scheme == "https" ? "443" : "80";
    else
        port = std::to_string(std::strtol(port.c_str(), nullptr, 10)); // "0080" is port 80
    return scheme + "://" + Lower(host) + ":" + port;
}

bool CurlTransferSetUp::Apply(CURL* curl, const std::string& url, const Options& options)
{
    m_curl = curl;
    m_origin = UrlOrigin(url);
    m_sendsBody = options.sendsBody;
    m_beenSecure = false;
    const bool secure = m_origin.starts_with("https://");
    // Every option is still set after a failure, and ok stays false once any setting has failed.
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK;
    auto set = [&](CURLoption option, auto value) { ok = curl_easy_setopt(curl, option, value) == CURLE_OK && ok; };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, MaxRedirects);
    set(CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    set(CURLOPT_PREREQFUNCTION, &CurlTransferSetUp::BeforeRequest);
    set(CURLOPT_PREREQDATA, static_cast<void*>(this));
    if (const char* caFile = std::getenv("LUMO_CA_FILE"); caFile && *caFile)
        set(CURLOPT_CAINFO, caFile);
    return ok;
}

// Called before every request of the transfer, the first and each redirect's, once its
// connection stands and before a byte of the request is sent.
int CurlTransferSetUp::BeforeRequest(void* self, char*, char*, int, int)
{
    auto& setUp = *static_cast<CurlTransferSetUp*>(self);
    char* url = nullptr;
    char* method = nullptr;
    if (curl_easy_getinfo(setUp.m_curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url ||
        curl_easy_getinfo(setUp.m_curl, CURLINFO_EFFECTIVE_METHOD, &method) != CURLE_OK || !method)
        return CURL_PREREQFUNC_ABORT;
    const std::string origin = UrlOrigin(url);
    const bool secure = origin.starts_with("https://");
    // Once a request has gone over https, a later plain http request ends the transfer.
    if (setUp.m_beenSecure && !secure)
        return CURL_PREREQFUNC_ABORT;
    setUp.m_beenSecure = setUp.m_beenSecure || secure;
    // A transfer that sends a body may reach another origin only with a GET request.
    if (setUp.m_sendsBody && origin != setUp.m_origin && std::string_view(method) != "GET")
        return CURL_PREREQFUNC_ABORT;
    return CURL_PREREQFUNC_OK;
}

bool CurlTransferSetUp::EndedAtOrigin() const
{
    // False before Apply, while m_curl is still null.
    char* url = nullptr;
    return m_curl && curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url &&
           UrlOrigin(url) == m_origin;
}
