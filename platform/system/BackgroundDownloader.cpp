#include "platform/system/BackgroundDownloader.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <thread>
#include <utility>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/CurlTransferSetUp.h"
#include "platform/system/MoveFileTo.h"

namespace {

using Clock = std::chrono::steady_clock;

// Numbers in replies are read up to this; anything larger is as good as endless.
constexpr long long LargestNumber = 1LL << 60;

std::mutex OptionsLock;
DownloaderOptions Options;

DownloaderOptions CurrentOptions()
{
    std::lock_guard guard(OptionsLock);
    return Options;
}

long long Milliseconds(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool StartsWithName(std::string_view line, std::string_view name)
{
    if (line.size() < name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    }
    return true;
}

long long Number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        if (value > LargestNumber)
            return LargestNumber;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool WriteAt(int fd, const char* data, size_t size, long long offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

void SetDownloaderOptions(const DownloaderOptions& options)
{
    std::lock_guard guard(OptionsLock);
    Options = options;
}

DownloadTaskHandle AddDownloadTask(const DownloadTaskRecord& record)
{
    auto task = std::make_shared<DownloaderTask>(record, CurrentOptions());
    std::thread([task] { task->Run(); }).detach();
    return task;
}

DownloaderTask::DownloaderTask(DownloadTaskRecord record, DownloaderOptions options)
    : m_record(std::move(record)), m_options(options)
{
}

std::filesystem::path DownloaderTask::LocalPath() const
{
    std::lock_guard guard(m_lock);
    return m_localPath;
}

void DownloaderTask::SetFileName(const std::string& name)
{
    std::lock_guard guard(m_lock);
    m_newName = name;
}

void DownloaderTask::Stop(bool deleteFile)
{
    std::filesystem::path partial;
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
        if (deleteFile) {
            m_deleteFile = true;
            partial = m_localPath;
        }
    }
    m_wake.notify_all();
    if (!partial.empty())
        ::unlink(partial.c_str());
}

int DownloaderTask::Notify(int event, long long value)
{
    // Called from curl's callbacks too: nothing may pass through its C frames.
    try {
        return m_record.onEvent ? m_record.onEvent(event, shared_from_this(), value) : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumo: download event %d: %s\n", event, error.what());
        return 0;
    }
}

std::filesystem::path DownloaderTask::ChooseTarget()
{
    std::filesystem::path path = m_record.target;
    // Every round asks the handler once; a handler that keeps naming taken files is given up on.
    for (int round = 0; round < 100 && !m_stop; ++round) {
        if (!Exists(path))
            return path;
        const int answer = Notify(DownloaderEvent::TargetExists, 0);
        if (answer == SameNameAnswer::GiveUp)
            return {};
        if (answer == SameNameAnswer::NameSet) {
            std::string name;
            {
                std::lock_guard guard(m_lock);
                name = m_newName;
            }
            if (name.empty())
                return {};
            path = m_record.target.parent_path() / name;
            continue;
        }
        for (int n = 2; n <= 99; ++n) {
            if (!Exists(NumberedFileName(path, n)))
                return NumberedFileName(path, n);
        }
        return {};
    }
    return {};
}

void DownloaderTask::Run()
{
    const std::filesystem::path target = ChooseTarget();
    int fd = -1;
    if (!target.empty() && !m_stop) {
        std::filesystem::path partial = target;
        partial += ";";
        {
            std::lock_guard guard(m_lock);
            m_localPath = partial;
        }
        // A file left under that name by an earlier run is ours to replace, but never through
        // it: a hard link or a symbolic link planted there would have the song written into
        // another file. Only a file made here and now is written.
        if (::unlink(partial.c_str()) == 0 || errno == ENOENT)
            fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    long long have = 0;
    if (fd >= 0) {
        for (int attempt = 0;; ++attempt) {
            Outcome outcome = Outcome::Fail;
            try {
                outcome = Transfer(fd, have);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "lumo: download: %s\n", error.what());
            }
            if (outcome == Outcome::Whole) {
                ::fdatasync(fd);
                break;
            }
            if (outcome == Outcome::Fail || attempt >= m_options.retries || !WaitBeforeRetry())
                break;
        }
        ::close(fd);
    }
    m_done = have;
    Notify(DownloaderEvent::Ended, have);
    std::lock_guard guard(m_lock);
    // A stop that came while the file was being opened still removes it.
    if (m_deleteFile && !m_localPath.empty())
        ::unlink(m_localPath.c_str());
}

bool DownloaderTask::WaitBeforeRetry()
{
    std::unique_lock guard(m_lock);
    return !m_wake.wait_for(guard, std::chrono::milliseconds(m_options.retryWaitMs), [this] { return m_stop.load(); });
}

// One request and its reply, from the callbacks' side.
struct DownloaderTask::Attempt
{
    DownloaderTask& task;
    CURL* curl;
    int fd;
    long long& have;

    int status = 0;
    bool headersDone = false;
    bool chunked = false;
    long long length = -1;     // Content-Length
    long long rangeStart = -1; // Content-Range "bytes a-b/total"
    long long rangeTotal = -1;
    bool refused = false; // a reply that says the file is not there, or one too large: no retry
    bool failed = false;
    std::string etag{}, lastModified{};

    Clock::time_point start = Clock::now();
    bool replied = false;
    Clock::time_point lastByte = start;
    long long sampleBytes = 0;
    Clock::time_point sampleAt = start;
    std::deque<std::pair<Clock::time_point, long long>> progress{}; // over the last slow window

    // A header's value without the spaces around it and the line's end.
    static std::string Value(std::string_view line, size_t nameLength)
    {
        std::string_view value = line.substr(nameLength);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        return std::string(value);
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto& a = *static_cast<Attempt*>(user);
        const std::string_view line(data, size * count);
        a.replied = true;
        a.lastByte = Clock::now();
        if (line.starts_with("HTTP/")) {
            const size_t space = line.find(' ');
            a.status = space == std::string_view::npos ? 0 : static_cast<int>(Number(line.substr(space + 1)));
            a.chunked = false;
            a.length = a.rangeStart = a.rangeTotal = -1;
            a.etag.clear();
            a.lastModified.clear();
        } else if (StartsWithName(line, "content-length:")) {
            a.length = Number(line.substr(15));
        } else if (StartsWithName(line, "transfer-encoding:")) {
            a.chunked = line.find("chunked") != std::string_view::npos;
        } else if (StartsWithName(line, "etag:")) {
            a.etag = Value(line, 5);
        } else if (StartsWithName(line, "last-modified:")) {
            a.lastModified = Value(line, 14);
        } else if (StartsWithName(line, "accept-ranges:")) {
            a.task.m_acceptsRanges = line.find("bytes") != std::string_view::npos;
        } else if (StartsWithName(line, "content-range:")) {
            const size_t bytes = line.find("bytes ");
            const size_t slash = line.find('/');
            if (bytes != std::string_view::npos && slash != std::string_view::npos) {
                a.rangeStart = Number(line.substr(bytes + 6));
                a.rangeTotal = Number(line.substr(slash + 1));
            }
        } else if (line == "\r\n" || line == "\n") {
            if (a.status >= 200 && (a.status < 300 || a.status >= 400) && !a.Accept())
                return 0;
        }
        return size * count;
    }

    // The final reply's headers are in: does its body continue the file, start it over, or fail?
    bool Accept()
    {
        headersDone = true;
        if (status >= 400) {
            refused = status < 500;
            failed = true;
            return false;
        }
        long long total = length;
        if (status == 206) {
            if (rangeStart != have || (task.m_total > 0 && rangeTotal >= 0 && rangeTotal != task.m_total)) {
                // Not the part asked for, or a part of another length of file: the next try
                // starts over.
                task.m_acceptsRanges = false;
                failed = true;
                return false;
            }
            total = rangeTotal;
        } else if (have > 0) {
            have = 0;
            task.m_done = 0;
            if (::ftruncate(fd, 0) != 0) {
                failed = true;
                return false;
            }
        }
        if (total > task.m_options.maxFileBytes) {
            refused = failed = true;
            return false;
        }
        if (status != 206) {
            // The reply the file begins with: a resumed transfer asks for the rest of this one.
            // A weak ETag may not stand in If-Range.
            task.m_validator = !etag.empty() && !etag.starts_with("W/") ? etag : lastModified;
        }
        if (total > 0)
            task.m_total = total;
        if (!task.m_begun.exchange(true))
            task.Notify(DownloaderEvent::Begun, 0);
        return !task.m_stop;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto& a = *static_cast<Attempt*>(user);
        const size_t n = size * count;
        a.lastByte = Clock::now();
        if (a.have + static_cast<long long>(n) > a.task.m_options.maxFileBytes) {
            a.refused = a.failed = true; // the same file again would be as long
            return 0;
        }
        if (!a.headersDone || !WriteAt(a.fd, data, n, a.have)) {
            a.failed = true;
            return 0;
        }
        a.have += static_cast<long long>(n);
        a.task.m_done = a.have;
        return n;
    }

    // Whether the last slow window brought less than the rate asks for; the window starts
    // with the reply.
    bool TooSlow(Clock::time_point now)
    {
        const auto window = std::chrono::milliseconds(task.m_options.slowWindowMs);
        if (progress.empty() || now - progress.back().first >= std::chrono::milliseconds(100))
            progress.emplace_back(now, have);
        while (progress.size() > 1 && now - progress[1].first >= window)
            progress.pop_front();
        const auto [since, bytes] = progress.front();
        return now - since >= window &&
               (have - bytes) * 1000 < task.m_options.minBytesPerSecond * task.m_options.slowWindowMs;
    }

    // Checked every tenth of a second while the request runs: false ends it.
    bool KeepGoing()
    {
        if (task.m_stop)
            return false;
        const Clock::time_point now = Clock::now();
        if (replied) {
            if (Milliseconds(now - lastByte) > task.m_record.stallTimeoutMs || TooSlow(now))
                return false;
        } else {
            // Waiting for the reply: counted from the moment the request went out.
            curl_off_t sentAfterUs = 0;
            curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &sentAfterUs);
            if (sentAfterUs > 0 && Milliseconds(now - start) - sentAfterUs / 1000 > task.m_record.firstByteTimeoutMs)
                return false;
        }
        const long long elapsed = Milliseconds(now - sampleAt);
        if (elapsed >= 1000) {
            task.m_speed = (have - sampleBytes) * 1000 / elapsed;
            sampleBytes = have;
            sampleAt = now;
        }
        return true;
    }
};

namespace {

// Runs the request, its time-outs checked at short intervals (curl's own progress calls can be
// a second apart); CURLE_ABORTED_BY_CALLBACK when they ended it.
template <class KeepGoing> CURLcode Perform(CURL* curl, KeepGoing&& keepGoing)
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            }
            break;
        }
        if (!keepGoing())
            break;
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace

DownloaderTask::Outcome DownloaderTask::Transfer(int fd, long long& have)
{
    if (have > 0 && !m_acceptsRanges) {
        // The server cannot continue a transfer: start over.
        have = 0;
        m_done = 0;
        if (::ftruncate(fd, 0) != 0)
            return Outcome::Fail;
    }
    CURL* curl = curl_easy_init();
    if (!curl)
        return Outcome::Fail;
    Attempt attempt{*this, curl, fd, have};
    attempt.sampleBytes = have;
    const std::string range = std::to_string(have) + "-";
    CurlTransferSetUp setUp;
    curl_slist* lines = nullptr;
    if (!setUp.Apply(curl, m_record.url, {true, m_record.connectTimeoutMs, false})) {
        curl_easy_cleanup(curl);
        return Outcome::Fail;
    }
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(m_options.bufferBytes));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_options.maxFileBytes));
    if (have > 0) {
        curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
        // The rest of the same file, or, when it changed meanwhile, the new one whole (a 200).
        if (!m_validator.empty()) {
            lines = curl_slist_append(nullptr, ("If-Range: " + m_validator).c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
        }
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Attempt::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Attempt::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt);
    const CURLcode result = Perform(curl, [&attempt] { return attempt.KeepGoing(); });
    curl_easy_cleanup(curl);
    curl_slist_free_all(lines);

    if (attempt.refused || result == CURLE_FILESIZE_EXCEEDED || m_stop)
        return Outcome::Fail;
    if (result != CURLE_OK || attempt.failed || !attempt.headersDone)
        return Outcome::Retry;
    if (m_total > 0)
        return have == m_total ? Outcome::Whole : Outcome::Retry;
    // Without a length only a chunked body says where it ends; a body that ends with its
    // connection is reported with its total unknown, for the caller to judge.
    if (attempt.chunked)
        m_total = have;
    return Outcome::Whole;
}
