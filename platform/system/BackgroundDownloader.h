#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A background HTTP file downloader: every task runs on a thread of its own and writes the
// body straight into its file (never holding it in memory), under the target's name with a
// ";" after it until the transfer has ended. A failed transfer is tried again after a wait,
// resumed with a Range request where the server allows it (If-Range with the first reply's
// ETag or Last-Modified, so that a file changed meanwhile comes whole), else started over. The task
// reports through its event handler, called on its thread.

// Event codes.
namespace DownloaderEvent {
inline constexpr int Ended = 4;         // the transfer has ended; value: the bytes in the file
inline constexpr int Begun = 6;         // the first reply has come: total length and local path known
inline constexpr int TargetExists = 18; // the target file exists already
} // namespace DownloaderEvent

// Answers to TargetExists (every other event is answered 0).
namespace SameNameAnswer {
inline constexpr int PickFreeName = 0; // the downloader tries "name(2).ext" up to "name(99).ext"
inline constexpr int GiveUp = 1;
inline constexpr int NameSet = 2; // the handler gave a new name with SetFileName
} // namespace SameNameAnswer

// Set before a task is added; the task keeps what was set then.
struct DownloaderOptions
{
    int bufferBytes = 16384;
    int retryWaitMs = 5000;
    int retries = 0;
    // No song is this large: a server that says or sends more is refused at once, not retried.
    long long maxFileBytes = 2LL << 30;
    // A transfer that brings less than this over the window counts as stalled, like one that
    // brings nothing: a host that trickles would hold the one download for ever.
    long long minBytesPerSecond = 1024;
    int slowWindowMs = 30000;
};
void SetDownloaderOptions(const DownloaderOptions& options);

class DownloaderTask;
using DownloadTaskHandle = std::shared_ptr<DownloaderTask>;
using DownloaderEventHandler = std::function<int(int event, const DownloadTaskHandle& task, long long value)>;

// What a task is given.
struct DownloadTaskRecord
{
    std::string url;                // http or https
    std::filesystem::path target;   // the file to make
    int connectTimeoutMs = 20000;   // for the connection
    int stallTimeoutMs = 20000;     // for a transfer that moves nothing
    int firstByteTimeoutMs = 20000; // for the reply's first bytes after the request
    DownloaderEventHandler onEvent;
};

// Starts the task on its own thread and returns at once.
DownloadTaskHandle AddDownloadTask(const DownloadTaskRecord& record);

class DownloaderTask : public std::enable_shared_from_this<DownloaderTask>
{
  public:
    // The transfer's whole length: from the reply's headers, or, for a body whose end the
    // protocol marks without a length, the bytes received once it has ended; 0 while unknown.
    long long TotalLength() const { return m_total; }
    // The file the downloader writes (";" after the target's name), known from the begun event.
    std::filesystem::path LocalPath() const;
    // Inside the TargetExists event: the new file name, in the target's folder.
    void SetFileName(const std::string& name);
    // Stops the transfer; with deleteFile the file it wrote is removed.
    void Stop(bool deleteFile);
    // Bytes per second over the last second or so, and the bytes in the file so far.
    long long Speed() const { return m_speed; }
    long long BytesDone() const { return m_done; }

    DownloaderTask(DownloadTaskRecord record, DownloaderOptions options);
    void Run();

  private:
    struct Attempt;
    enum class Outcome { Whole, Retry, Fail };

    std::filesystem::path ChooseTarget();
    Outcome Transfer(int fd, long long& have);
    bool WaitBeforeRetry();
    int Notify(int event, long long value);

    const DownloadTaskRecord m_record;
    const DownloaderOptions m_options;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::filesystem::path m_localPath;
    std::string m_newName;
    std::atomic<bool> m_stop{false};
    bool m_deleteFile = false;                // under m_lock
    std::atomic<bool> m_acceptsRanges{false}; // a reply said so: a retry can continue
    std::string m_validator;                  // the file's ETag or Last-Modified, for If-Range
    std::atomic<bool> m_begun{false};
    std::atomic<long long> m_total{0};
    std::atomic<long long> m_done{0};
    std::atomic<long long> m_speed{0};
};
