#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/ByteSource.h"

// A download that fills while the stream plays. It runs a few megabytes ahead of the
// reader and then pauses; what the reader passed is kept for a stretch (a song of
// ordinary size whole), so a backward seek into it needs no new request. An offset
// outside what is kept restarts the transfer there with a Range request. A transfer
// that breaks off is resumed a few times before the source gives up at what it has.
class HttpSource : public ByteSource
{
  public:
    // Starts downloading an http(s) URL from the file's byte offset (the source's offset 0).
    HttpSource(const std::string& url, std::int64_t fileOffset);
    // Abandons the transfer; its thread ends on its own.
    ~HttpSource() override;
    HttpSource(const HttpSource&) = delete;
    HttpSource& operator=(const HttpSource&) = delete;

    std::size_t Read(std::int64_t offset, void* out, std::size_t size) override;
    std::int64_t Available(std::int64_t offset) override;
    bool EndsAt(std::int64_t offset) override;
    std::int64_t TotalSize() override;
    void Want(std::int64_t offset) override;
    void WaitFor(std::int64_t offset, std::int64_t bytes, Deadline deadline) override;
    bool Failed() override;

    // Bytes held in memory.
    std::int64_t KeptBytes();
    // Whether the transfer waits for the reader to come closer.
    bool TransferPaused();

    // Whether the scheme is http or https.
    static bool IsHttpUrl(const std::string& url);

    struct State;

  private:
    std::shared_ptr<State> m_state;
};
