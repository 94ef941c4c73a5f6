#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// The bytes a stream decodes from: a whole block in memory, or a download that
// grows while the stream plays. Offsets count from the stream's first byte.
class ByteSource
{
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    virtual ~ByteSource() = default;
    // Copies up to size bytes at offset; answers how many (0 when none are there yet).
    virtual std::size_t Read(std::int64_t offset, void* out, std::size_t size) = 0;
    // Bytes present without a gap from offset.
    virtual std::int64_t Available(std::int64_t offset) = 0;
    // No byte will ever come at offset: past the end, or the download gave up.
    virtual bool EndsAt(std::int64_t offset) = 0;
    // Total size when known, else -1.
    virtual std::int64_t TotalSize() = 0;
    // The reader needs offset next; a download may restart there.
    virtual void Want(std::int64_t) {}
    // Blocks until bytes are present at offset, no more will come, or the deadline passes.
    virtual void WaitFor(std::int64_t, std::int64_t, Deadline) {}
    // Whether the source failed before delivering anything.
    virtual bool Failed() { return false; }
};
