/*
 * Serves reads straight from a vector the source owns, so every byte is present at once. Available
 * measures what lies past an offset, and Read copies at most that much.
 */
#include "platform/audio/MemorySource.h"

#include <algorithm>
#include <cstring>

MemorySource::MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes))
{
}

std::size_t MemorySource::Read(std::int64_t offset, void* out, std::size_t size)
{
    // Available is 0 for negative or past-end offsets, so such reads copy nothing. For example,
    // 100 bytes read at offset 90 with size 20 give 10.
    std::int64_t n = std::min<std::int64_t>(Available(offset), static_cast<std::int64_t>(size));
    if (n <= 0)
        return 0;
    std::memcpy(out, m_bytes.data() + offset, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

std::int64_t MemorySource::Available(std::int64_t offset)
{
    if (offset < 0)
        return 0;
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(m_bytes.size()) - offset);
}

bool MemorySource::EndsAt(std::int64_t offset)
{
    return offset >= static_cast<std::int64_t>(m_bytes.size());
}

std::int64_t MemorySource::TotalSize()
{
    return static_cast<std::int64_t>(m_bytes.size());
}
