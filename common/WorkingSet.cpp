#include "common/WorkingSet.h"

#include <atomic>
#include <chrono>
#include <cstddef>

#include <malloc.h>

namespace {

// Less than this much newly freed heap is not worth a trim: every trim advises the kernel
// about all free pages again, with a TLB flush on every core, whether or not they came back.
constexpr std::size_t WorthTrimming = std::size_t(1) << 20;

std::atomic<std::size_t> FreeAfterLastTrim{0};

constexpr auto LookEvery = std::chrono::seconds(10);
std::atomic<std::chrono::steady_clock::rep> LastLook{0};

} // namespace

void TrimWorkingSet()
{
    const std::size_t free = mallinfo2().fordblks;
    const std::size_t baseline = FreeAfterLastTrim.load();
    if (free < baseline) {
        // The heap took memory back into use since: that is the new level to grow from.
        FreeAfterLastTrim = free;
        return;
    }
    if (free - baseline < WorthTrimming)
        return;
    malloc_trim(0);
    FreeAfterLastTrim = mallinfo2().fordblks;
}

void TrimWorkingSetNowAndThen()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    auto last = LastLook.load();
    if (last != 0 && now - last < std::chrono::steady_clock::duration(LookEvery).count())
        return;
    if (!LastLook.compare_exchange_strong(last, now))
        return; // another thread looks right now
    TrimWorkingSet();
}

void LimitHeapArenas()
{
    mallopt(M_ARENA_MAX, 2);
}
