#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO put where the program keeps a file. Opening one for reading waits until someone opens
// it for writing, so a reader that does not refuse it hangs for good.
inline bool MakeFifo(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs the call on a thread of its own; whether it ended within the time without waiting on the
// FIFO. A call that does wait is let go by opening the FIFO's other end (and closing it, so a
// read meets its end), so the test ends either way.
inline bool EndsWithoutWaitingOn(const std::filesystem::path& fifo, const std::function<void()>& call,
                                 std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        call();
        ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool inTime = ended;
    while (!ended) {
        const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (other >= 0)
            ::close(other);
    }
    worker.join();
    return inTime;
}
