#include "common/HttpRequest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "common/ReplyCookies.h"
#include "common/TextUtils.h"
#include "platform/system/CurlTransferSetUp.h"

namespace {

constexpr std::string_view DefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr std::string_view Crlf = "\r\n";

long EnvNumber(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    return (end && *end == '\0' && n > 0) ? n : fallback;
}

struct LimitsHolder
{
    std::mutex lock;
    HttpLimits limits;
    LimitsHolder()
    {
        limits.connectTimeoutMs = EnvNumber("LUMO_HTTP_CONNECT_TIMEOUT_MS", limits.connectTimeoutMs);
        limits.stallMs = EnvNumber("LUMO_HTTP_STALL_MS", limits.stallMs);
        limits.replyDeadlineMs = EnvNumber("LUMO_HTTP_DEADLINE_MS", limits.replyDeadlineMs);
    }
};

LimitsHolder& Limits()
{
    static LimitsHolder holder;
    return holder;
}

bool Contains(std::string_view text, std::string_view part)
{
    return FindText(text, part) > 0;
}

// The agent is the caller's "User-Agent:" value when the header text carries one.
std::string AgentOf(std::string_view headerText)
{
    constexpr std::string_view key = "User-Agent:";
    int at = FindText(headerText, key, 1, true);
    if (at < 0)
        return std::string(DefaultAgent);
    size_t from = static_cast<size_t>(at - 1) + key.size();
    int end = FindText(headerText, Crlf, static_cast<int>(from) + 1);
    return TrimText(headerText.substr(from, end < 0 ? std::string_view::npos : static_cast<size_t>(end - 1) - from));
}

std::string CompletedHeaders(std::string text, const std::string& url, const std::string& cookieText)
{
    if (text.empty())
        text = "Accept: */*";
    else if (!Contains(text, "Accept:"))
        text += "\r\nAccept: */*";
    if (!Contains(text, "Referer:"))
        text += "\r\nReferer: " + url;
    if (!Contains(text, "Accept-Language:"))
        text += "\r\nAccept-Language: zh-cn";
    if (!Contains(text, "Content-Type:"))
        text += "\r\nContent-Type: application/x-www-form-urlencoded";
    if (!cookieText.empty())
        text += "\r\nCookie: " + cookieText;
    return text;
}

using Clock = std::chrono::steady_clock;

struct Transfer
{
    std::string body;
    Clock::time_point started = Clock::now();
    Clock::time_point deadline;
    long pictureDeadlineMs = 0;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUploaded = 0;
    long stallMs = 0;
    std::string headerBlock;
    long long maxBody = 0;
    bool stopAtHeaderEnd = false; // a HEAD that carries a body: its reply has none to wait for
    bool interim = false;         // the block being read is a 1xx reply
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (static_cast<long long>(t->body.size() + n) > t->maxBody)
        return 0; // over the cap: curl fails the transfer
    t->lastActivity = Clock::now();
    t->body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    t->lastActivity = Clock::now();
    // Keep only the last reply's block (after 100 Continue or a followed redirect).
    if (line.starts_with("HTTP/")) {
        t->headerBlock.clear();
        size_t space = line.find(' ');
        t->interim = space != std::string_view::npos && line.substr(space + 1).starts_with("1");
    }
    // A picture may take longer than a reply of the service.
    constexpr std::string_view typeName = "content-type:";
    if (line.size() > typeName.size() && FindText(line.substr(0, typeName.size()), typeName, 1, true) == 1 &&
        FindText(TrimText(line.substr(typeName.size())), "image/", 1, true) == 1)
        t->deadline = std::max(t->deadline, t->started + std::chrono::milliseconds(t->pictureDeadlineMs));
    if (line != Crlf && line != "\n") {
        // Some servers end their lines in a bare LF; the block keeps CR LF throughout so
        // every reader of it splits the lines alike.
        if (line.ends_with("\n") && !line.ends_with(Crlf)) {
            t->headerBlock.append(line.substr(0, line.size() - 1));
            t->headerBlock.append(Crlf);
        } else {
            t->headerBlock.append(line);
        }
    } else if (t->stopAtHeaderEnd && !t->interim) {
        return 0;
    }
    return size * count;
}

// curl's own low-speed check averages over several seconds; this one ends a transfer
// that has moved no byte for the whole stall time, and one that trickles past its deadline.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* t = static_cast<Transfer*>(user);
    const Clock::time_point now = Clock::now();
    if (uploaded != t->lastUploaded) {
        t->lastUploaded = uploaded;
        t->lastActivity = now;
    }
    return now - t->lastActivity > std::chrono::milliseconds(t->stallMs) || now > t->deadline ? 1 : 0;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

std::atomic<int> requestsInFlight{0};

// Counts a request from its start to its return, whichever way it returns.
struct InFlight
{
    InFlight() { ++requestsInFlight; }
    ~InFlight() { --requestsInFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

} // namespace

int HttpRequestsInFlight()
{
    return requestsInFlight.load();
}

HttpLimits CurrentHttpLimits()
{
    std::lock_guard guard(Limits().lock);
    return Limits().limits;
}

void SetHttpLimits(const HttpLimits& limits)
{
    std::lock_guard guard(Limits().lock);
    Limits().limits = limits;
}

std::string HttpRequest(const std::string& url, int method, const std::string& body, std::string* cookies,
                        std::string* replyCookies, std::string* headers, std::string* rawHeaders, bool noRedirect,
                        std::string* bodyBytes, const std::string& proxy, long long maxBodyBytes)
{
    const InFlight counted;
    if (method < 0 || method > 2)
        method = 0;
    const bool secure = UrlIsSecure(url);
    HttpLimits limits = CurrentHttpLimits();
    if (maxBodyBytes > 0)
        limits.maxBodyBytes = std::min(limits.maxBodyBytes, maxBodyBytes);
    // Spaces travel escaped, as they would from a browser; curl refuses them raw.
    const std::string target = std::string(secure ? "https://" : "http://") + UrlHost(url) + ":" +
                               std::to_string(UrlPort(url)) + ReplaceText(UrlPath(url), " ", "%20");

    const CookieTextRead cookiesRead = cookies ? ReadCookieTextToSend(*cookies) : CookieTextRead();
    const std::string headerText = CompletedHeaders(headers ? *headers : std::string(), url, cookiesRead.text);
    const std::string agent = AgentOf(headers ? *headers : std::string());
    const bool sendsBody = method != 0;
    const bool bytesGiven = bodyBytes && !bodyBytes->empty();
    const std::string& sentBody = bytesGiven ? *bodyBytes : body;

    EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy)
        return {};
    HeaderList lines(nullptr, &curl_slist_free_all);
    auto addLine = [&lines](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(lines.get(), line.c_str())) {
            (void)lines.release();
            lines.reset(grown);
        }
    };
    for (const std::string& line : SplitText(headerText, Crlf)) {
        if (!line.empty())
            addLine(line);
    }
    addLine("Expect:"); // no 100-continue round trip before a body

    Transfer transfer;
    transfer.maxBody = limits.maxBodyBytes;
    transfer.stallMs = limits.stallMs;
    transfer.deadline = transfer.started + std::chrono::milliseconds(limits.replyDeadlineMs);
    transfer.pictureDeadlineMs = limits.pictureDeadlineMs;
    CURL* h = easy.get();
    CurlTransferSetUp setUp;
    if (!setUp.Apply(h, target, {!noRedirect, limits.connectTimeoutMs, sendsBody}))
        return {};
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.get());
    // An empty proxy also keeps curl from taking one from the environment.
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, limits.stallMs / 1000));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (method == 2 && sentBody.empty()) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sentBody.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, sentBody.data());
        if (method == 2) {
            // curl's own HEAD sends no body; the verb is set by hand and the transfer
            // ends with the reply's header block.
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "HEAD");
            transfer.stopAtHeaderEnd = true;
        }
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode result = curl_easy_perform(h);
    long requestSize = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestSize);
    // Cookies set by a redirect's target on another host are that host's, not this session's.
    const bool atOrigin = setUp.EndedAtOrigin();
    easy.reset();
    if (requestSize <= 0)
        return {}; // gave up before sending (resolve, connect, TLS): the caller's variables stay

    if (headers)
        *headers = headerText;
    if (sendsBody && bodyBytes && !bytesGiven)
        *bodyBytes = body;
    // The whole header block is kept and its cookies taken, however long it is (curl bounds each
    // line and the block). A block read only up to a fixed 5000 characters, and dropped whole
    // beyond them, would lose a login's session cookie behind a long run of other headers, and
    // the listener would be logged out by the very reply that logged them in.
    // Every "Set-Cookie" in any letter case becomes "Set-Cookie".
    transfer.headerBlock = ReplaceText(transfer.headerBlock, "Set-Cookie", "Set-Cookie", 1, -1, false);
    if (rawHeaders)
        *rawHeaders = transfer.headerBlock;
    std::string found = atOrigin ? ReplyCookiesOf(transfer.headerBlock) : std::string();
    {
        std::lock_guard guard(CookieLock());
        std::string& reply = replyCookies ? *replyCookies : found;
        if (replyCookies)
            reply = found;
        if (cookies)
            MergeCookiesIfNotReplaced(*cookies, reply, cookiesRead);
    }
    if (result != CURLE_OK)
        return {};
    return std::move(transfer.body);
}
