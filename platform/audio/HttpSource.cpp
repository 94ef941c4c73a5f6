#include "platform/audio/HttpSource.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "platform/system/CurlTransferSetUp.h"

namespace {

constexpr long ConnectTimeoutMs = 10000;
constexpr long StalledTransferSeconds = 15;
constexpr int MaxResumes = 3;
// An offset this close ahead of the running transfer arrives soon enough: no new request.
constexpr std::int64_t TransferLookahead = 32 * 1024;
// The download runs at most this far ahead of the reader, so an endless stream or a huge
// file holds a few megabytes, never all it sent.
constexpr std::int64_t ReadAheadBytes = 4 * 1024 * 1024;
// A paused transfer goes on once the reader is this much closer (no pause per packet).
constexpr std::int64_t ResumeMargin = 512 * 1024;
// What the reader has passed stays this long, so a song of ordinary size is kept whole and
// seeking back into it needs no new request.
constexpr std::int64_t KeepBehindBytes = 12 * 1024 * 1024;

} // namespace

struct HttpSource::State
{
    std::string url;
    std::int64_t fileOffset = 0;

    std::mutex mutex;
    std::condition_variable changed;
    // start -> bytes, never touching; a deque grows without copying what it holds
    std::map<std::int64_t, std::deque<std::uint8_t>> segments;
    std::int64_t readAt = 0; // where the reader reads: the window of kept bytes follows it
    std::int64_t total = -1;
    bool transferWanted = true;
    std::int64_t transferFrom = 0;
    std::int64_t transferAt = 0; // next byte the running transfer writes
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> cancelled{false};
    bool failed = false;
    bool gaveUp = false;
    bool gotData = false;
    bool paused = false; // the transfer waits for the reader to come closer
    int resumes = 0;

    std::int64_t AvailableLocked(std::int64_t offset) const
    {
        auto it = segments.upper_bound(offset);
        if (it == segments.begin())
            return 0;
        --it;
        std::int64_t end = it->first + static_cast<std::int64_t>(it->second.size());
        return std::max<std::int64_t>(0, end - offset);
    }

    // Stores bytes at offset; answers whether they joined a later segment (the
    // transfer then repeats what is there and should move on).
    bool StoreLocked(std::int64_t at, const std::uint8_t* data, std::size_t size)
    {
        auto it = segments.upper_bound(at);
        if (it != segments.begin() && std::prev(it)->first + std::int64_t(std::prev(it)->second.size()) >= at) {
            --it;
            std::int64_t end = it->first + static_cast<std::int64_t>(it->second.size());
            std::size_t overlap = static_cast<std::size_t>(end - at);
            if (overlap < size)
                it->second.insert(it->second.end(), data + overlap, data + size);
        } else {
            it = segments.emplace(at, std::deque<std::uint8_t>(data, data + size)).first;
        }
        bool joined = false;
        for (auto next = std::next(it);
             next != segments.end() && next->first <= it->first + std::int64_t(it->second.size());) {
            std::int64_t end = it->first + static_cast<std::int64_t>(it->second.size());
            std::int64_t nextEnd = next->first + static_cast<std::int64_t>(next->second.size());
            if (nextEnd > end)
                it->second.insert(it->second.end(), next->second.begin() + (end - next->first), next->second.end());
            next = segments.erase(next);
            joined = true;
        }
        TrimLocked();
        return joined;
    }

    // Drops what lies too far behind the reader, and what a seek back left far ahead of it.
    void TrimLocked()
    {
        const std::int64_t from = readAt - KeepBehindBytes;
        const std::int64_t to = readAt + ReadAheadBytes + KeepBehindBytes;
        for (auto it = segments.begin(); it != segments.end();) {
            const std::int64_t start = it->first;
            const std::int64_t end = start + static_cast<std::int64_t>(it->second.size());
            if (end <= from || start >= to) {
                it = segments.erase(it);
                continue;
            }
            if (end > to)
                it->second.resize(static_cast<std::size_t>(to - start));
            if (start < from) {
                it->second.erase(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(from - start));
                auto node = segments.extract(it++);
                node.key() = from;
                segments.insert(std::move(node));
                continue;
            }
            ++it;
        }
    }

    std::int64_t KeptLocked() const
    {
        std::int64_t kept = 0;
        for (const auto& [start, bytes] : segments)
            kept += static_cast<std::int64_t>(bytes.size());
        return kept;
    }

    // Asks for a transfer from offset, abandoning the running one.
    void RestartLocked(std::int64_t offset)
    {
        readAt = offset; // the reader goes there next
        transferFrom = transferAt = offset;
        transferWanted = true;
        paused = false;
        gaveUp = false;
        resumes = 0;
        ++generation;
        changed.notify_all();
    }
};

namespace {

struct Transfer
{
    HttpSource::State* state;
    CURL* curl;
    std::uint64_t generation;
    std::int64_t at;
    std::int64_t skip = 0; // leading bytes of a whole-file reply to a Range request
    bool started = false;
    bool paused = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    Transfer& t = *static_cast<Transfer*>(user);
    HttpSource::State& s = *t.state;
    size_t length = size * count;
    std::lock_guard lock(s.mutex);
    if (s.cancelled || s.generation != t.generation)
        return 0;
    if (!t.started) {
        t.started = true;
        long code = 0;
        curl_off_t contentLength = -1;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &contentLength);
        if (code == 206) {
            if (contentLength >= 0)
                s.total = t.at + contentLength;
        } else {
            // The server ignored the Range: the reply is the whole file.
            t.skip = s.fileOffset + t.at;
            if (contentLength >= 0)
                s.total = std::max<std::int64_t>(0, contentLength - s.fileOffset);
        }
    }
    if (t.skip == 0 && t.at >= s.readAt + ReadAheadBytes) {
        // Far enough ahead: curl keeps these bytes and hands them over again after the pause.
        t.paused = s.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    size_t left = length;
    if (t.skip > 0) {
        size_t dropped = static_cast<size_t>(std::min<std::int64_t>(t.skip, static_cast<std::int64_t>(left)));
        t.skip -= static_cast<std::int64_t>(dropped);
        bytes += dropped;
        left -= dropped;
    }
    if (left == 0)
        return length;
    s.gotData = true;
    s.resumes = 0; // the transfer moves: its breaks so far are forgiven
    bool joined = s.StoreLocked(t.at, bytes, left);
    t.at += static_cast<std::int64_t>(left);
    s.transferAt = t.at;
    s.changed.notify_all();
    if (joined) {
        std::int64_t end = t.at + s.AvailableLocked(t.at);
        if (s.total >= 0 && end >= s.total)
            s.transferWanted = false;
        s.transferFrom = s.transferAt = end;
        ++s.generation;
        return 0;
    }
    return length;
}

// Also called about once a second while the transfer is paused: the place to go on.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Transfer& t = *static_cast<Transfer*>(user);
    HttpSource::State& s = *t.state;
    if (s.cancelled || s.generation != t.generation)
        return 1;
    if (!t.paused)
        return 0;
    {
        std::lock_guard lock(s.mutex);
        if (t.at >= s.readAt + ReadAheadBytes - ResumeMargin)
            return 0;
        t.paused = s.paused = false;
    }
    // Not under the lock: going on hands the held bytes to OnData at once.
    curl_easy_pause(t.curl, CURLPAUSE_CONT);
    return 0;
}

CURLcode Perform(Transfer& t)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return CURLE_FAILED_INIT;
    t.curl = curl;
    std::string range = std::to_string(t.state->fileOffset + t.at) + "-";
    CurlTransferSetUp setUp;
    if (!setUp.Apply(curl, t.state->url, {true, ConnectTimeoutMs, false})) {
        curl_easy_cleanup(curl);
        return CURLE_UNKNOWN_OPTION;
    }
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StalledTransferSeconds);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (t.state->fileOffset + t.at > 0)
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc;
}

// One thread per source runs its transfers one after another, as seeks ask.
void RunTransfers(std::shared_ptr<HttpSource::State> state)
{
    HttpSource::State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&] { return s.cancelled || s.transferWanted; });
        if (s.cancelled)
            return;
        Transfer t{&s, nullptr, s.generation, s.transferFrom};
        lock.unlock();
        CURLcode rc = Perform(t);
        lock.lock();
        s.paused = false;
        if (s.cancelled)
            return;
        if (s.generation != t.generation)
            continue;
        if (rc == CURLE_OK) {
            if (s.total < 0)
                s.total = t.at;
            s.transferWanted = false;
        } else if (!s.gotData) {
            s.failed = true;
            s.transferWanted = false;
        } else if (++s.resumes <= MaxResumes) {
            s.transferFrom = s.transferAt = t.at;
            s.changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return s.cancelled.load(); });
        } else {
            s.gaveUp = true;
            s.transferWanted = false;
        }
        s.changed.notify_all();
    }
}

} // namespace

HttpSource::HttpSource(const std::string& url, std::int64_t fileOffset) : m_state(std::make_shared<State>())
{
    m_state->url = url;
    m_state->fileOffset = std::max<std::int64_t>(0, fileOffset);
    if (!IsHttpUrl(url)) {
        m_state->failed = true;
        m_state->transferWanted = false;
        return;
    }
    std::thread(RunTransfers, m_state).detach();
}

HttpSource::~HttpSource()
{
    std::lock_guard lock(m_state->mutex);
    m_state->cancelled = true;
    m_state->changed.notify_all();
}

bool HttpSource::IsHttpUrl(const std::string& url)
{
    auto startsWith = [&](const char* scheme) {
        size_t n = std::strlen(scheme);
        return url.size() > n && strncasecmp(url.c_str(), scheme, n) == 0;
    };
    return startsWith("http://") || startsWith("https://");
}

std::size_t HttpSource::Read(std::int64_t offset, void* out, std::size_t size)
{
    std::lock_guard lock(m_state->mutex);
    std::int64_t n = std::min<std::int64_t>(m_state->AvailableLocked(offset), static_cast<std::int64_t>(size));
    if (n <= 0)
        return 0;
    m_state->readAt = offset;
    auto it = std::prev(m_state->segments.upper_bound(offset));
    auto from = it->second.begin() + static_cast<std::ptrdiff_t>(offset - it->first);
    std::copy(from, from + static_cast<std::ptrdiff_t>(n), static_cast<std::uint8_t*>(out));
    return static_cast<std::size_t>(n);
}

std::int64_t HttpSource::Available(std::int64_t offset)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->AvailableLocked(offset);
}

bool HttpSource::EndsAt(std::int64_t offset)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    if (s.AvailableLocked(offset) > 0)
        return false;
    return (s.total >= 0 && offset >= s.total) || s.failed || s.gaveUp;
}

std::int64_t HttpSource::TotalSize()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->total;
}

void HttpSource::Want(std::int64_t offset)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    if (s.failed || s.AvailableLocked(offset) > 0 || (s.total >= 0 && offset >= s.total))
        return;
    // The reader waiting where the transfer gave up starts no new round of resumes: the stream
    // ends there instead of stalling for ever against a host that is gone. A seek elsewhere
    // still asks again.
    if (s.gaveUp && offset == s.transferAt)
        return;
    s.readAt = offset; // the reader waits there: a paused transfer must go on to it
    if (s.transferWanted && offset >= s.transferAt && offset <= s.transferAt + TransferLookahead)
        return;
    s.RestartLocked(offset);
}

void HttpSource::WaitFor(std::int64_t offset, std::int64_t bytes, Deadline deadline)
{
    std::unique_lock lock(m_state->mutex);
    State& s = *m_state;
    s.changed.wait_until(lock, deadline, [&] {
        std::int64_t have = s.AvailableLocked(offset);
        return have >= bytes || (s.total >= 0 && offset + have >= s.total) || s.failed || s.gaveUp ||
               !s.transferWanted || s.cancelled;
    });
}

bool HttpSource::Failed()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->failed;
}

std::int64_t HttpSource::KeptBytes()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->KeptLocked();
}

bool HttpSource::TransferPaused()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->paused;
}
