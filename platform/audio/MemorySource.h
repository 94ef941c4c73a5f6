#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/ByteSource.h"

// A source that holds all its bytes: a file read at open, or a copied memory block.
class MemorySource : public ByteSource
{
  public:
    // Takes the bytes.
    explicit MemorySource(std::vector<std::uint8_t> bytes);
    std::size_t Read(std::int64_t offset, void* out, std::size_t size) override;
    std::int64_t Available(std::int64_t offset) override;
    bool EndsAt(std::int64_t offset) override;
    std::int64_t TotalSize() override;

  private:
    std::vector<std::uint8_t> m_bytes;
};
