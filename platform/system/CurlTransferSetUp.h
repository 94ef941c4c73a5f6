#pragma once

#include <string>

#include <curl/curl.h>

// The options every transfer of the program shares, set in one place for the requests, the
// downloader and the audio streams: http and https only, one redirect limit, the connect
// time-out, the CA file of LUMO_CA_FILE (trusted besides the system's), and the redirect rules
// that keep a secure request secure and a request's body on its own host:
// - a transfer that has been on https never follows a redirect to plain http;
// - a request that sends a body (a login's account and password) is never sent again to
//   another host or port: a 307 or 308 there ends the transfer (a 301, 302 or 303 turns it into
//   a GET without the body, as browsers do, and may go anywhere).
// The object must stay where it is until the transfer has ended: libcurl calls back into it.
class CurlTransferSetUp
{
  public:
    struct Options
    {
        bool followRedirects = true;
        long connectTimeoutMs = 15000;
        bool sendsBody = false;
    };

    CurlTransferSetUp() = default;
    CurlTransferSetUp(const CurlTransferSetUp&) = delete;
    CurlTransferSetUp& operator=(const CurlTransferSetUp&) = delete;

    // Sets the URL and the shared options on the handle. False when libcurl refused one (an
    // older libcurl without an option): the caller fails the transfer rather than run it
    // without a limit it relies on.
    bool Apply(CURL* curl, const std::string& url, const Options& options);

    // After the transfer: whether its last reply came from the scheme, host and port it was
    // started for (a followed redirect can end elsewhere).
    bool EndedAtOrigin() const;

    // The redirects a transfer follows at most.
    static constexpr long MaxRedirects = 10;

  private:
    static int BeforeRequest(void* self, char*, char*, int, int);

    CURL* m_curl = nullptr;
    std::string m_origin; // "scheme://host:port", lower-cased
    bool m_sendsBody = false;
    bool m_beenSecure = false;
};

// "scheme://host:port" of an absolute URL, lower-cased, the port its scheme's own when none
// is given; "" when it has no scheme.
std::string UrlOrigin(const std::string& url);
